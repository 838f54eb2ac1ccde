#include "engine/DigestAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "TestFiles.h"

namespace {

// Files of sizes from empty to a few hundred KiB, some missing, some skipped (empty path).
struct DigestAheadTest : testing::Test {
  void SetUp() override {
    for (unsigned i = 0; i < 60; ++i) {
      const std::string path = Dir / std::to_string(i);
      if (i % 7 == 3) {
        Paths.push_back("");
      } else if (i % 11 == 5) {
        Paths.push_back(path);  // never written: missing
      } else {
        WriteFileBytes(path, PseudoRandomBytes(i * i * 97, i));
        Paths.push_back(path);
      }
    }
  }
  ScratchDir Dir;
  std::vector<std::string> Paths;
};

TEST_F(DigestAheadTest, EveryTakeIsTheFilesOwnDigest) {
  TDigestAhead digests(Paths);
  for (size_t i = 0; i < Paths.size(); ++i) {
    if (Paths[i].empty()) continue;
    EXPECT_EQ(DigestToHex(digests.Take(i)), DigestToHex(FileDigest(Paths[i]))) << Paths[i];
  }
}

TEST_F(DigestAheadTest, ACallerThatStopsEarlyLeavesNothingRunning) {
  // A run that fails part-way drops the digester; it must stop and join without waiting for all.
  for (size_t stopAt : {size_t{0}, size_t{1}, size_t{30}}) {
    TDigestAhead digests(Paths);
    for (size_t i = 0; i < stopAt; ++i) {
      if (Paths[i].empty()) continue;
      EXPECT_EQ(digests.Take(i), FileDigest(Paths[i]));
    }
  }
}

TEST_F(DigestAheadTest, AStopEndsTheHelpersWorkAtTheFileItIsIn) {
  // The helper is held inside the first file until its stop comes; then it must take no other.
  struct Watched : TDigestAhead {
    using TDigestAhead::HelperStopRequested;
    using TDigestAhead::TDigestAhead;
  };
  std::mutex lock;
  std::vector<std::string> digested;
  std::atomic<Watched*> watched{nullptr};
  std::promise<void> entered;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto digest = [&](const std::string& path) {
    {
      const std::lock_guard hold(lock);
      digested.push_back(path);
    }
    if (path == Paths[0]) {
      entered.set_value();
      while ((watched == nullptr || !watched.load()->HelperStopRequested()) &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    }
    return TMD5Digest{};
  };
  auto digests = std::make_unique<Watched>(Paths, digest);
  watched = digests.get();
  entered.get_future().wait();
  digests.reset();
  EXPECT_LT(std::chrono::steady_clock::now(), deadline) << "the helper was never told to stop";
  EXPECT_EQ(digested, std::vector<std::string>{Paths[0]});
}

}  // namespace
