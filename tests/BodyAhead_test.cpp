// A request read ahead that the install pass drops, however far it got: the drop returns at once,
// whatever the network still does, and the readers stay few.
#include "engine/BodyAhead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <filesystem>
#endif

#include "tests/TestFiles.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr size_t kMiB = 1024 * 1024;
// How long the test server keeps silent in the cases that stall: a dropped request's reader is
// held that long, the drop not at all.
constexpr const char* kSilence = "1500";

#ifndef _WIN32
size_t ThreadCount() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}
#endif

struct BodyAheadTest : testing::Test {
  BodyAheadTest() {
    WriteFileBytes(Dir / "big", PseudoRandomBytes(12 * kMiB, 1));
    WriteFileBytes(Dir / "some", PseudoRandomBytes(4 * kMiB, 2));
  }
  // The URL of a file of the folder, behind a misbehaviour of the test server ("" for none).
  std::string Url(const std::string& misbehaviour, const std::string& name) const {
    return TestServerUrl() + misbehaviour + Dir.Name() + "/" + name;
  }
  ScratchDir Dir;
};

TEST_F(BodyAheadTest, ADroppedRequestReturnsAtOnce) {
  const std::string wait = std::string("_wait/") + kSilence + "/";
  const std::string pause = std::string("_pause/") + kSilence + "/";
  const struct {
    const char* name;
    std::string url;
    bool readSome;  // the pass read its first piece
  } cases[] = {
      {"its opening still pending", Url(wait, "big"), false},
      {"its buffer full, nobody reading", Url("", "big"), true},
      {"its read stalled, all of it buffered", Url(pause, "some"), false},
      {"its read stalled, part of it read", Url(pause, "some"), true},
  };
  for (const auto& c : cases) {
    auto request = std::make_unique<TBodyAhead>(platform::RealSystem(), c.url, 0, 1 << 30);
    if (c.readSome) {
      ASSERT_TRUE(request->IsOpen()) << c.name;
      std::vector<char> piece(65536);
      ASSERT_EQ(request->Read(piece.data(), 65536), 65536u) << c.name;
    }
    // The reader gets as far as it can: a full buffer, or a read that the server holds.
    std::this_thread::sleep_for(milliseconds(500));
    const auto dropping = steady_clock::now();
    request.reset();
    EXPECT_LT(steady_clock::now() - dropping, milliseconds(100)) << c.name;
  }
}

TEST_F(BodyAheadTest, ReadersAreFewWhateverIsDroppedAndTheNextRequestIsServed) {
  // Many requests that the server holds, dropped at once, then one more, read whole.
#ifndef _WIN32
  const size_t threads = ThreadCount();
#endif
  {
    std::vector<std::unique_ptr<TBodyAhead>> dropped;
    for (int i = 0; i < 24; ++i)
      dropped.push_back(std::make_unique<TBodyAhead>(
          platform::RealSystem(), Url(std::string("_wait/") + kSilence + "/", "some"), 0, 0));
  }
#ifndef _WIN32
  EXPECT_LE(ThreadCount(), threads + 8);
#endif
  TBodyAhead next(platform::RealSystem(), Url("", "some"), 0, 4 * kMiB);
  ASSERT_TRUE(next.IsOpen());
  std::string body;
  std::vector<char> piece(1024);
  for (uint32_t n; (n = next.Read(piece.data(), 1024)) > 0;) body.append(piece.data(), n);
  EXPECT_TRUE(body == PseudoRandomBytes(4 * kMiB, 2));
}

}  // namespace
