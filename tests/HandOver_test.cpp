#include "platform/handover.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/WindowThread.h"
#include "util/Exceptions.h"

namespace {

TEST(HandOver, RunsOnTheWindowThreadWhileTheCallerWaits) {
  TestWindowThread window;
  std::thread::id ranOn;
  bool finished = false;
  window.HandOver().Run([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ranOn = std::this_thread::get_id();
    finished = true;
  });
  EXPECT_TRUE(finished);
  EXPECT_EQ(ranOn, window.Id());
}

TEST(HandOver, AnErrorOnTheWindowThreadIsRaisedAgainInTheCaller) {
  TestWindowThread window;
  try {
    window.HandOver().Run([] { throw EInvalidOperation("negative maximum"); });
    FAIL() << "no error";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message, "negative maximum");
  }
  int ran = 0;
  window.HandOver().Run([&] { ++ran; });  // and the window thread goes on
  EXPECT_EQ(ran, 1);
}

TEST(HandOver, ManyHandOversFromAWorkerRunInOrder) {
  TestWindowThread window;
  std::vector<int> seen;
  std::thread worker([&] {
    for (int i = 0; i < 5000; ++i) window.HandOver().Run([&seen, i] { seen.push_back(i); });
  });
  worker.join();
  ASSERT_EQ(seen.size(), 5000u);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], i);
}

}  // namespace
