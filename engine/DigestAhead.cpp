#include "engine/DigestAhead.h"

#include <utility>

TDigestAhead::TDigestAhead(std::vector<std::string> paths, Digester digest)
    : Paths(std::move(paths)),
      DigestFile(std::move(digest)),
      Digests(Paths.size()),
      Errors(Paths.size()),
      States(std::make_unique<std::atomic<int>[]>(Paths.size())) {
  if (Paths.size() > 1) Helper = std::jthread([this](std::stop_token stop) { WorkAhead(stop); });
}

TMD5Digest TDigestAhead::Take(size_t index) {
  if (Claim(index)) return DigestFile(Paths[index]);
  // The helper has it: rather than wait, digest the files after it that nobody has claimed yet.
  for (size_t next = index + 1; next < Paths.size() && States[index].load() != kDone; ++next)
    if (Claim(next)) Digest(next);
  std::unique_lock lock(DoneLock);
  Done.wait(lock, [&] { return States[index].load() == kDone; });
  if (Errors[index]) std::rethrow_exception(Errors[index]);
  return Digests[index];
}

void TDigestAhead::WorkAhead(const std::stop_token& stop) {
  for (size_t i = 0; i < Paths.size() && !stop.stop_requested(); ++i)
    if (Claim(i)) Digest(i);
}

bool TDigestAhead::Claim(size_t index) {
  int free = kFree;
  return !Paths[index].empty() && States[index].compare_exchange_strong(free, kClaimed);
}

void TDigestAhead::Digest(size_t index) {
  try {
    Digests[index] = DigestFile(Paths[index]);
  } catch (...) {
    Errors[index] = std::current_exception();  // a helper's failure (out of memory) is the run's
  }
  {
    const std::lock_guard lock(DoneLock);
    States[index].store(kDone);
  }
  Done.notify_all();
}
