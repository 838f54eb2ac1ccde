/*
 * Implements the file object over a POSIX descriptor kept in Handle, where -1 stands for a file
 * that is not open. A failed open leaves that value and errno behind. Reads, writes and seeks work
 * on the descriptor's one position, and Close puts -1 back.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"
#include "platform/native_path.h"

namespace platform {

// There are no share modes here: other processes may always open the file.
File::File(const std::string& path, FileMode mode) {
  int fd = -1;
  switch (mode) {
    case FileMode::OpenReadDenyWrite:
      fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
      break;
    case FileMode::CreateExclusive:
      fd = open(NativePath(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      break;
    case FileMode::CreateNew:
      fd = open(NativePath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      break;
    case FileMode::OpenExclusive:
      fd = open(NativePath(path).c_str(), O_RDWR | O_CLOEXEC);
      break;
  }
  // As on Windows, a folder is not a file that can be opened.
  struct stat info;
  // This matters for the read-only open, which accepts a folder; O_RDWR already fails on one.
  if (fd != -1 && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    fd = -1;
    // Set after close, which may change errno itself.
    errno = EISDIR;
  }
  Handle = fd;
}

int32_t File::Read(void* buffer, int32_t count) {
  ssize_t done;
  // A signal that comes before any byte was read restarts the call. The result may still be less
  // than count; it is 0 at the end of the file and -1 on an error.
  do done = read(static_cast<int>(Handle), buffer, static_cast<size_t>(count));
  while (done == -1 && errno == EINTR);
  return static_cast<int32_t>(done);
}

int32_t File::Write(const void* buffer, int32_t count) {
  ssize_t done;
  do done = write(static_cast<int>(Handle), buffer, static_cast<size_t>(count));
  while (done == -1 && errno == EINTR);
  return static_cast<int32_t>(done);
}

int64_t File::Seek(int64_t offset, SeekOrigin origin) {
  // Indexed by the value of origin, so the order must match SeekOrigin's enumerators.
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  return lseek(static_cast<int>(Handle), offset, kWhence[static_cast<int>(origin)]);
}

bool File::Flush() { return fsync(static_cast<int>(Handle)) == 0; }

bool File::Identify(FileIdentity& identity) const {
  struct stat info;
  if (fstat(static_cast<int>(Handle), &info) != 0) return false;
  identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

bool File::Close() {
  // Closing a file that is not open succeeds. Handle is cleared even when close fails, so that a
  // second Close cannot hit a descriptor number since given to another file.
  const bool closed = !IsOpen() || close(static_cast<int>(Handle)) == 0;
  Handle = -1;
  return closed;
}

}  // namespace platform
