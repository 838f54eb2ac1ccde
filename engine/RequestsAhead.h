#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/BodyAhead.h"

// Requests opened before the pass reaches them: a request's round trip, and its body, come in
// while the pass works on the entries before it. One the pass never takes is dropped unread.
class TRequestsAhead {
 public:
  // The requests are made through system.
  explicit TRequestsAhead(platform::ISystem& system) : System(system) {}

  // Starts url's request, for a package listed with size bytes, behind those already opened; of a
  // longer body it reads size + 1 bytes (see TBodyAhead).
  void Open(const std::string& url, int64_t size);
  // The first request opened ahead when it is for url; else none, and every request opened
  // ahead is dropped.
  std::unique_ptr<TBodyAhead> Take(const std::string& url);
  void Clear();
  // The requests open and not taken yet, and the listed size of their packages.
  size_t Count() const { return Queue.size(); }
  int64_t Bytes() const { return ListedBytes; }

 private:
  struct Opened {
    std::string Url;
    int64_t Size;
    std::unique_ptr<TBodyAhead> Request;
  };
  platform::ISystem& System;
  std::deque<Opened> Queue;
  int64_t ListedBytes = 0;
};
