#pragma once

#include <deque>
#include <future>
#include <memory>
#include <string>

#include "platform/http.h"

// Requests opened on threads of their own before the pass reaches them: a request's round trip,
// and the start of its body in the connection's buffers, overlap the work on the entries before
// it. Nothing is read from a request until the pass takes it; one never taken is closed unread.
class TRequestsAhead {
 public:
  TRequestsAhead() = default;
  TRequestsAhead(const TRequestsAhead&) = delete;
  TRequestsAhead& operator=(const TRequestsAhead&) = delete;
  ~TRequestsAhead() { Clear(); }

  // Starts opening url behind the requests already opened ahead.
  void Open(const std::string& url);
  // The first request opened ahead, once open, when it is for url; else none, and every request
  // opened ahead is closed unread.
  std::unique_ptr<platform::HttpGet> Take(const std::string& url);
  // Closes every request opened ahead unread (waiting for those still opening).
  void Clear();

 private:
  struct Opening {
    std::string Url;
    std::future<std::unique_ptr<platform::HttpGet>> Request;
  };
  std::deque<Opening> Queue;
};
