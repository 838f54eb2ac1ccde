#include "engine/RequestsAhead.h"

#include <utility>

void TRequestsAhead::Open(const std::string& url) {
  Queue.push_back({url, std::async(std::launch::async,
                                   [url] { return std::make_unique<platform::HttpGet>(url); })});
}

std::unique_ptr<platform::HttpGet> TRequestsAhead::Take(const std::string& url) {
  if (Queue.empty()) return nullptr;
  if (Queue.front().Url != url) {
    Clear();
    return nullptr;
  }
  std::unique_ptr<platform::HttpGet> request = Queue.front().Request.get();
  Queue.pop_front();
  return request;
}

void TRequestsAhead::Clear() {
  // A future of std::async waits for its opening when it goes; the request it made goes with it.
  while (!Queue.empty()) Queue.pop_front();
}
