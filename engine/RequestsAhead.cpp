#include "engine/RequestsAhead.h"

#include <utility>

void TRequestsAhead::Open(const std::string& url) {
  Queue.push_back({url, std::make_unique<TBodyAhead>(url)});
}

std::unique_ptr<TBodyAhead> TRequestsAhead::Take(const std::string& url) {
  if (Queue.empty() || Queue.front().Url != url) {
    Clear();
    return nullptr;
  }
  std::unique_ptr<TBodyAhead> request = std::move(Queue.front().Request);
  Queue.pop_front();
  return request;
}
