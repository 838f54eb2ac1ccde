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
  // The helper is held inside the first file until the digester is dropped; then it must take no
  // other.
  std::mutex lock;
  std::vector<std::string> digested;
  std::promise<void> entered;
  std::atomic<bool> dropping{false};
  auto digest = [&](const std::string& path) {
    {
      const std::lock_guard hold(lock);
      digested.push_back(path);
    }
    if (path == Paths[0]) {
      entered.set_value();
      while (!dropping) std::this_thread::yield();
      // The drop asks the helper to stop before it waits for it: that takes far less than this.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return TMD5Digest{};
  };
  auto digests = std::make_unique<TDigestAhead>(Paths, digest);
  entered.get_future().wait();
  dropping = true;
  digests.reset();
  EXPECT_EQ(digested, std::vector<std::string>{Paths[0]});
}

TEST_F(DigestAheadTest, AFailureOnEitherThreadIsRaisedByTheTakeOfItsFile) {
  // Out of memory while digesting a file, on the helper or on the caller: the caller's Take of that
  // file raises it, the others are taken as ever, and the process goes on.
  for (size_t failing : {size_t{0}, size_t{1}, size_t{2}, size_t{30}, size_t{58}}) {
    TDigestAhead digests(Paths, [&](const std::string& path) {
      if (path == Paths[failing]) throw std::bad_alloc();
      return FileDigest(path);
    });
    for (size_t i = 0; i < Paths.size(); ++i) {
      if (Paths[i].empty()) continue;
      if (i == failing)
        EXPECT_THROW(digests.Take(i), std::bad_alloc) << i;
      else
        EXPECT_EQ(digests.Take(i), FileDigest(Paths[i])) << i;
    }
  }
}

}  // namespace
