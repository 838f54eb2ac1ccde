#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "platform/handover.h"
#include "platform/poll.h"

namespace platform {

namespace {

struct Call {
  const std::function<void()>* Procedure;
  std::exception_ptr Error;
  std::atomic<bool> Done{false};
};

// Hand-overs come in bursts, one per downloaded chunk: both sides poll a little before they
// sleep, since waking a sleeping thread costs more than a whole hand-over between polling ones.
constexpr std::chrono::microseconds kPollTime{50};

}  // namespace

// Natively there is no window: Serve runs the queue of handed-over procedures.
struct HandOver::State {
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<Call*> Queue;        // guarded by Lock
  std::atomic<size_t> Queued{0};  // the queue's length, for polling without the lock
  bool Quitting = false;          // guarded by Lock
};

HandOver::HandOver() : Shared(std::make_unique<State>()) {}

HandOver::~HandOver() = default;

void HandOver::Run(const std::function<void()>& procedure) {
  Call call;
  call.Procedure = &procedure;
  {
    std::lock_guard lock(Shared->Lock);
    Shared->Queue.push_back(&call);
    Shared->Queued.fetch_add(1, std::memory_order_release);
  }
  Shared->Changed.notify_all();
  const auto done = [&] { return call.Done.load(std::memory_order_acquire); };
  if (!PollFor(kPollTime, done)) {
    std::unique_lock lock(Shared->Lock);
    Shared->Changed.wait(lock, done);
  }
  if (call.Error) std::rethrow_exception(call.Error);
}

void HandOver::Serve() {
  std::unique_lock lock(Shared->Lock);
  for (;;) {
    if (Shared->Queue.empty() && !Shared->Quitting) {
      lock.unlock();
      PollFor(kPollTime, [&] { return Shared->Queued.load(std::memory_order_acquire) > 0; });
      lock.lock();
      Shared->Changed.wait(lock, [&] { return Shared->Quitting || !Shared->Queue.empty(); });
    }
    if (Shared->Queue.empty()) break;
    Call* call = Shared->Queue.front();
    Shared->Queue.pop_front();
    Shared->Queued.fetch_sub(1, std::memory_order_relaxed);
    lock.unlock();
    try {
      (*call->Procedure)();
    } catch (...) {
      call->Error = std::current_exception();
    }
    lock.lock();
    // Under the lock, so that a caller about to sleep either sees it or is woken; a polling
    // caller may return, and call go, at once.
    call->Done.store(true, std::memory_order_release);
    Shared->Changed.notify_all();
  }
  Shared->Quitting = false;
}

void HandOver::Quit() {
  std::lock_guard lock(Shared->Lock);
  Shared->Quitting = true;
  Shared->Changed.notify_all();
}

}  // namespace platform
