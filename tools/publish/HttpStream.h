#pragma once

#include <string>

#include "platform/http.h"
#include "util/Stream.h"

// The body of one HTTP GET as a stream that is read from start to end: it can tell its position
// but not move. Raises EInOutError when the URL cannot be opened.
class THttpStream : public TStream {
 public:
  explicit THttpStream(const std::string& url);

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

 private:
  platform::HttpGet Request;
  int64_t Position = 0;
};
