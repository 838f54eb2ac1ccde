/*
 * Reads a file through mmap, or by a plain read of its start. The constructor opens the descriptor
 * and decides whether mapping is possible; Map and ReadStart both work from that descriptor. A
 * view unmaps itself and stays valid after the descriptor is closed.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/mapped_file.h"
#include "platform/native_path.h"

namespace platform {

MappedFile::MappedFile(const std::string& path) {
  const int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) return;
  File = fd;
  struct stat info;
  // The descriptor stays open on this return, with IsOpen() false and Size() 0; the destructor
  // still closes it.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) return;
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  Bytes = static_cast<uint64_t>(info.st_size);
  Mappable = true;  // views are mapped from the descriptor itself
}

MappedFile::~MappedFile() {
  if (File != -1) close(static_cast<int>(File));
}

MappedFile::View MappedFile::Map(uint64_t offset, size_t size) const {
  void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, static_cast<int>(File),
                    static_cast<off_t>(offset));
  if (data == MAP_FAILED) return View();
  madvise(data, size, MADV_SEQUENTIAL);
  return View(static_cast<const uint8_t*>(data), size);
}

int64_t MappedFile::ReadStart(void* buffer, size_t count) const {
  // pread takes its own offset and leaves the descriptor's position alone, so repeated calls read
  // the same start.
  return pread(static_cast<int>(File), buffer, count, 0);
}

MappedFile::View::~View() {
  if (Data) munmap(const_cast<uint8_t*>(Data), Size);
}

}  // namespace platform
