#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/BodyAhead.h"
#include "engine/Parts.h"

// Requests opened before the pass reaches them: a request's round trip, and its body, come in
// while the pass works on the entries before it. One the pass never takes is dropped unread.
class TRequestsAhead {
 public:
  // The requests are made through system, for files downloaded into parts.
  TRequestsAhead(platform::ISystem& system, TParts& parts) : System(system), Parts(parts) {}

  // Starts url's request, for a file listed with size bytes that is downloaded into the part
  // partName, behind those already opened: for the rest of the file when the part holds some of
  // it. Of a longer file it reads size + 1 bytes (see TBodyAhead).
  void Open(const std::string& url, int64_t size, const std::string& partName);
  // The first request opened ahead when it is for url (none for a part that was whole); else
  // none, and every request opened ahead is dropped.
  std::unique_ptr<TBodyAhead> Take(const std::string& url);
  void Clear();
  // The requests open and not taken yet, and the bytes their parts lack.
  size_t Count() const { return Queue.size(); }
  int64_t Bytes() const { return ListedBytes; }

 private:
  struct Opened {
    std::string Url;
    int64_t Size;
    std::unique_ptr<TBodyAhead> Request;
  };
  platform::ISystem& System;
  TParts& Parts;
  std::deque<Opened> Queue;
  int64_t ListedBytes = 0;
};
