#pragma once

#include <chrono>

namespace platform {

// Checks ready until it holds or the time is up; true when it held. For waits so short that
// putting the thread to sleep and waking it again would cost more than the wait.
template <typename Ready>
bool PollFor(std::chrono::microseconds time, Ready ready) {
  const auto until = std::chrono::steady_clock::now() + time;
  do {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  } while (std::chrono::steady_clock::now() < until);
  return ready();
}

}  // namespace platform
