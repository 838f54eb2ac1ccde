#include "engine/RequestsAhead.h"

#include <algorithm>
#include <utility>

void TRequestsAhead::Open(const std::string& url, int64_t size, const std::string& /*partName*/) {
  size = std::max<int64_t>(size, 0);  // a negative size would widen the window
  Queue.push_back({url, size, std::make_unique<TBodyAhead>(System, url, size)});
  ListedBytes += size;
}

std::unique_ptr<TBodyAhead> TRequestsAhead::Take(const std::string& url) {
  if (Queue.empty() || Queue.front().Url != url) {
    Clear();
    return nullptr;
  }
  std::unique_ptr<TBodyAhead> request = std::move(Queue.front().Request);
  ListedBytes -= Queue.front().Size;
  Queue.pop_front();
  return request;
}

void TRequestsAhead::Clear() {
  Queue.clear();
  ListedBytes = 0;
}
