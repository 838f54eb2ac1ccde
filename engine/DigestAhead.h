#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/md5.h"

// Digests a list of files in order on two cores: the caller takes them one by one with Take, and a
// helper thread works ahead on the ones the caller has not reached. Each file is digested once, by
// whichever thread claims it first. An empty path stands for an entry that needs no digest.
class TDigestAhead {
 public:
  using Digester = std::function<TMD5Digest(const std::string& path)>;
  explicit TDigestAhead(
      std::vector<std::string> paths,
      Digester digest = [](const std::string& path) { return FileDigest(path); });
  TDigestAhead(const TDigestAhead&) = delete;
  TDigestAhead& operator=(const TDigestAhead&) = delete;

  // FileDigest of paths[index]; while the helper is digesting that file, works on later ones.
  // Raises what digesting that file raised, on whichever thread.
  TMD5Digest Take(size_t index);

 private:
  enum : int { kFree, kClaimed, kDone };
  void WorkAhead(const std::stop_token& stop);
  bool Claim(size_t index);
  void Digest(size_t index);  // of a claimed file, made known to Take

  const std::vector<std::string> Paths;
  const Digester DigestFile;
  std::vector<TMD5Digest> Digests;
  std::vector<std::exception_ptr> Errors;  // of the files whose digest raised
  std::unique_ptr<std::atomic<int>[]> States;
  std::mutex DoneLock;
  std::condition_variable Done;
  std::jthread Helper;  // last: joined before the members it uses go
};
