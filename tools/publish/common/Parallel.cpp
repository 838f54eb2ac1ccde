/*
 * Threads draw indexes from one shared counter while the caller waits in slices of 250 ms, calling
 * tick between them without the lock. The lock guards running and firstError. The threads use this
 * call's locals by reference, so they are joined before it returns or raises.
 */
#include "tools/publish/common/Parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

void RunParallel(size_t count, unsigned jobs, const std::function<void(size_t)>& work,
                 const std::function<void()>& tick) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr firstError;
  std::mutex lock;
  std::condition_variable finished;
  // With jobs 0 and count 5 one thread runs, with jobs 8 and count 3 three; count 0 starts none.
  unsigned running = static_cast<unsigned>(std::min<size_t>(std::max(jobs, 1u), count));
  std::vector<std::thread> threads;
  for (unsigned t = running; t > 0; --t) {
    threads.emplace_back([&] {
      try {
        for (size_t i; !failed && (i = next++) < count;) work(i);
      } catch (...) {
        std::lock_guard<std::mutex> guard(lock);
        if (!firstError) firstError = std::current_exception();
        failed = true;
      }
      std::lock_guard<std::mutex> guard(lock);
      --running;
      finished.notify_one();
    });
  }
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(lock);
      if (finished.wait_for(guard, std::chrono::milliseconds(250), [&] { return running == 0; }))
        break;
    }
    tick();
  }
  for (std::thread& thread : threads) thread.join();
  tick();
  if (firstError) std::rethrow_exception(firstError);
}
