#pragma once

#include <string>

#include "platform/http.h"
#include "util/Exceptions.h"
#include "util/Stream.h"

// A body that cannot be fetched whole: the server cannot be reached, answers with a status other
// than success, or the transfer breaks off. Reason says why ("HTTP 404 Not Found", "Connection
// refused").
class EFetchError : public EInOutError {
 public:
  EFetchError(const std::string& url, const std::string& reason, bool answered)
      : EInOutError("Cannot fetch " + url + ": " + reason),
        Url(url),
        Reason(reason),
        Answered(answered) {}

  std::string Url;
  std::string Reason;
  bool Answered;  // the server answered the request
};

// The body of one HTTP GET (http:// or https://) as a stream that is read from start to end: it
// can tell its position but not move. Raises EFetchError when the URL cannot be opened or answers
// with a status other than 2xx, and from Read when the transfer breaks off.
class THttpStream : public TStream {
 public:
  explicit THttpStream(const std::string& url);

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

  // The value of the response's header of that name; empty when it has none.
  std::string Header(const std::string& name) const { return Request.Header(name); }

 private:
  std::string Url;
  platform::HttpGet Request;
  int64_t Position = 0;
};
