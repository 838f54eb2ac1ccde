#include "engine/DigestAhead.h"

#include <gtest/gtest.h>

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

}  // namespace
