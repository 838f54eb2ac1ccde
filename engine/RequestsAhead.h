#pragma once

#include <deque>
#include <memory>
#include <string>

#include "engine/BodyAhead.h"

// Requests opened before the pass reaches them: a request's round trip, and its body, come in
// while the pass works on the entries before it. One the pass never takes is dropped unread.
class TRequestsAhead {
 public:
  // Starts url's request behind the requests already opened ahead.
  void Open(const std::string& url);
  // The first request opened ahead when it is for url; else none, and every request opened
  // ahead is dropped.
  std::unique_ptr<TBodyAhead> Take(const std::string& url);
  void Clear() { Queue.clear(); }

 private:
  struct Opened {
    std::string Url;
    std::unique_ptr<TBodyAhead> Request;
  };
  std::deque<Opened> Queue;
};
