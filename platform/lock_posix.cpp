#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/lock.h"

namespace platform {

namespace {

std::string ReadNote(int fd) {
  char buffer[256];
  const ssize_t got = pread(fd, buffer, sizeof buffer, 0);
  return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

// Whether fd is still the file that path names: a holder removes the file before letting go, so
// a lock taken on a file that has no name any more guards nothing.
bool StillNamed(int fd, const std::string& path) {
  struct stat open {
  }, named{};
  return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

}  // namespace

FileLock::FileLock(const std::string& path) : Path(path) {
  const std::string note = std::to_string(getpid());
  for (;;) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      Other = std::strerror(errno);
      return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      Elsewhere = errno == EWOULDBLOCK;
      Other = Elsewhere ? ReadNote(fd) : std::strerror(errno);
      close(fd);
      return;
    }
    if (!StillNamed(fd, path)) {
      close(fd);
      continue;
    }
    // The id only helps the next one to say who holds the lock: not writing it is no error.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, note.data(), note.size(), 0) < 0) Other.clear();
    Handle = fd;
    Held = true;
    return;
  }
}

FileLock::~FileLock() {
  if (!Held) return;
  unlink(Path.c_str());
  close(static_cast<int>(Handle));
}

}  // namespace platform
