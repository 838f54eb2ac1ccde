#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/handover.h"

// A thread that stands in for the launcher's window thread: it owns a HandOver and serves it
// until the object goes.
class TestWindowThread {
 public:
  TestWindowThread() : Thread([this] { Main(); }) {
    std::unique_lock lock(Lock);
    Ready.wait(lock, [this] { return Hand != nullptr; });
  }
  ~TestWindowThread() {
    Hand->Quit();
    Thread.join();
  }

  platform::HandOver& HandOver() { return *Hand; }
  std::thread::id Id() const { return Thread.get_id(); }

 private:
  void Main() {
    platform::HandOver hand;
    {
      std::lock_guard lock(Lock);
      Hand = &hand;
    }
    Ready.notify_all();
    hand.Serve();
  }

  std::mutex Lock;
  std::condition_variable Ready;
  platform::HandOver* Hand = nullptr;
  std::thread Thread;
};
