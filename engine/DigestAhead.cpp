#include "engine/DigestAhead.h"

#include <utility>

TDigestAhead::TDigestAhead(std::vector<std::string> paths)
    : Paths(std::move(paths)),
      Digests(Paths.size()),
      States(std::make_unique<std::atomic<int>[]>(Paths.size())) {
  if (Paths.size() > 1) Helper = std::jthread([this](std::stop_token stop) { WorkAhead(stop); });
}

TMD5Digest TDigestAhead::Take(size_t index) {
  int free = kFree;
  if (States[index].compare_exchange_strong(free, kClaimed)) return FileDigest(Paths[index]);
  std::unique_lock lock(DoneLock);
  Done.wait(lock, [&] { return States[index].load() == kDone; });
  return Digests[index];
}

void TDigestAhead::WorkAhead(const std::stop_token& stop) {
  for (size_t i = 0; i < Paths.size() && !stop.stop_requested(); ++i) {
    int free = kFree;
    if (Paths[i].empty() || !States[i].compare_exchange_strong(free, kClaimed)) continue;
    Digests[i] = FileDigest(Paths[i]);
    {
      const std::lock_guard lock(DoneLock);
      States[i].store(kDone);
    }
    Done.notify_all();
  }
}
