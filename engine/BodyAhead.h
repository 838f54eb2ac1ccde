#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/system.h"

// What the install pass keeps read ahead of it: the packages of the requests opened ahead add up
// to less than this, and one body's reader waits while this much of it is unread.
constexpr int64_t kReadAheadBytes = 8 * 1024 * 1024;
// A request that brings no byte (nor the outcome of its opening) for this long is given up, as
// WinINet gives up a receive on Windows; under Wine it has no such limit.
constexpr std::chrono::seconds kSilenceLimit{30};

// An HTTP GET, made through a system that outlives the reader, whose body a reader thread of a
// small shared pool reads ahead, in large reads, into a bounded buffer, while the caller works on
// something else; Read hands the body out in the pieces asked, as the request itself would. Dropped
// before its end, it lets its buffer go at once; the reader stops after the read under way, without
// anyone waiting for it.
class TBodyAhead {
 public:
  // Asks for the file from offset from on (the whole file when from is 0). Of a file longer than
  // largest bytes only largest + 1 are read: it ends there, as one that broke off, and is never
  // taken for a file of that size. Raises when the request cannot be handed to a reader (no
  // thread could be started).
  TBodyAhead(platform::ISystem& system, const std::string& url, int64_t from, int64_t largest);
  ~TBodyAhead();
  TBodyAhead(const TBodyAhead&) = delete;
  TBodyAhead& operator=(const TBodyAhead&) = delete;

  // Whether the URL could be opened; waits until that is known, or for the silence limit.
  bool IsOpen();
  // The offset asked for.
  int64_t From() const { return Offset; }
  // Where in the file the body starts, once open (IHttpBody::Start); -1 when it is not.
  int64_t Start();
  // The size of the whole file as the answer gives it (IHttpBody::FileSize), once open.
  int64_t FileSize();
  // Up to count bytes of the body, waiting for them; 0 at its end, also when it broke off, the
  // reader failed or nothing came for the silence limit.
  uint32_t Read(void* buffer, uint32_t count);

 private:
  struct Shared;
  std::shared_ptr<Shared> State;
  int64_t Offset;
};
