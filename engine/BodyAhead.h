#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/DecodeAhead.h"

// An HTTP GET whose body a thread of its own reads ahead, in large reads, into a bounded buffer,
// while the caller works on something else; Read hands the body out in the pieces asked, as the
// request itself would. Dropped before its end, the reading stops after the read under way,
// without waiting for it.
class TBodyAhead {
 public:
  // Of a body longer than largest bytes only largest + 1 are read: it ends there, as one that
  // broke off, and is never taken for a body of that size. With a decoding, the body is handed to
  // it as it comes in, for a helper to decode ahead; a body dropped before its end drops the
  // decoding too.
  TBodyAhead(const std::string& url, int64_t largest,
             std::shared_ptr<TDecodeAhead::Job> decoding = nullptr);
  ~TBodyAhead();
  TBodyAhead(const TBodyAhead&) = delete;
  TBodyAhead& operator=(const TBodyAhead&) = delete;

  // Whether the URL could be opened; waits until that is known.
  bool IsOpen();
  // Up to count bytes of the body, waiting for them; 0 at its end (also when it broke off).
  uint32_t Read(void* buffer, uint32_t count);
  // Once the body has been read to its end: the package it holds, decoded ahead (waiting for a
  // decoding under way); none when the caller must decode it itself.
  std::shared_ptr<const TDecodedPackage> TakeDecoded();

 private:
  struct Shared;
  std::shared_ptr<Shared> State;
};
