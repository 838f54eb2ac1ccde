/*
 * Walks a regular file through one read-only mapping at a time; each view is unmapped before the
 * next is made, so the visitor must not keep its pointer.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file_mapping.h"

namespace platform {

namespace {
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd != -1) close(fd);
  }
};

struct View {
  void* data;
  size_t length;
  ~View() {
    if (data != MAP_FAILED) munmap(data, length);
  }
};
}  // namespace

bool VisitMappedFile(const std::string& path, size_t viewBytes, const ViewVisitor& visit) {
  Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd == -1) return false;
  struct stat info;
  // mmap refuses a length of zero, so an empty file is turned away here along with folders and
  // devices.
  if (fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) return false;
  posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  const auto size = static_cast<uint64_t>(info.st_size);
  for (uint64_t offset = 0; offset < size;) {
    // A file of 100 KiB in views of 64 KiB gives lengths of 64 and 36 KiB. Only the last view may
    // be shorter, which keeps each offset page-aligned, as mmap demands.
    const size_t length = static_cast<size_t>(std::min<uint64_t>(viewBytes, size - offset));
    View view{mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.fd,
                   static_cast<off_t>(offset)),
              length};
    if (view.data == MAP_FAILED) return false;
    madvise(view.data, length, MADV_SEQUENTIAL);
    visit(static_cast<const uint8_t*>(view.data), length);
    offset += length;
  }
  return true;
}

}  // namespace platform
