#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "platform/handover.h"

namespace platform {

namespace {
struct Call {
  const std::function<void()>* Procedure;
  std::exception_ptr Error;
  bool Done = false;
};
}  // namespace

// Natively there is no window: Serve runs the queue of handed-over procedures.
struct HandOver::State {
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<Call*> Queue;
  bool Quitting = false;
};

HandOver::HandOver() : Shared(std::make_unique<State>()) {}

HandOver::~HandOver() = default;

void HandOver::Run(const std::function<void()>& procedure) {
  Call call{&procedure, nullptr};
  std::unique_lock lock(Shared->Lock);
  Shared->Queue.push_back(&call);
  Shared->Changed.notify_all();
  Shared->Changed.wait(lock, [&] { return call.Done; });
  if (call.Error) std::rethrow_exception(call.Error);
}

void HandOver::Serve() {
  std::unique_lock lock(Shared->Lock);
  for (;;) {
    Shared->Changed.wait(lock, [&] { return Shared->Quitting || !Shared->Queue.empty(); });
    if (Shared->Queue.empty()) break;
    Call* call = Shared->Queue.front();
    Shared->Queue.pop_front();
    lock.unlock();
    try {
      (*call->Procedure)();
    } catch (...) {
      call->Error = std::current_exception();
    }
    lock.lock();
    call->Done = true;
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
