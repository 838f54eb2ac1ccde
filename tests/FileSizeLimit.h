#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <stdexcept>

// While it lives, no file of this process grows past the given size: a write beyond it fails as
// on a full disk (EFBIG, with the signal it would raise ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : Previous(signal(SIGXFSZ, SIG_IGN)) {
    if (getrlimit(RLIMIT_FSIZE, &Saved) != 0) throw std::runtime_error("getrlimit failed");
    const rlimit small{bytes, Saved.rlim_max};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) throw std::runtime_error("setrlimit failed");
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &Saved);
    signal(SIGXFSZ, Previous);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  sighandler_t Previous;
  rlimit Saved{};
};
