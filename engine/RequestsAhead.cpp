#include "engine/RequestsAhead.h"

#include <algorithm>
#include <utility>

// The request asks for what the part lacks; a whole part needs none, and its place in the queue
// holds no request.
void TRequestsAhead::Open(const std::string& url, int64_t size, const std::string& partName) {
  size = std::max<int64_t>(size, 0);  // a negative size would widen the window
  int64_t from = Parts.Size(partName);
  if (from > size) from = 0;
  Queue.push_back({url, size - from,
                   from < size ? std::make_unique<TBodyAhead>(System, url, from, size) : nullptr});
  ListedBytes += size - from;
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
