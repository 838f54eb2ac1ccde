/*
 * Hands a file to the visitor through consecutive read-only views of one mapping object; the
 * owners release each view after its visit, and the mapping and then the file on return.
 */
#include <windows.h>

#include <algorithm>
#include <memory>

#include "platform/file_mapping.h"

namespace platform {

namespace {
struct HandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

struct ViewUnmapper {
  void operator()(void* view) const { UnmapViewOfFile(view); }
};
using UniqueView = std::unique_ptr<void, ViewUnmapper>;
}  // namespace

bool VisitMappedFile(const std::string& path, size_t viewBytes, const ViewVisitor& visit) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // CreateFileA reports failure as INVALID_HANDLE_VALUE, not null, so this test has to come before
  // a UniqueHandle takes the handle.
  if (file == INVALID_HANDLE_VALUE) return false;
  UniqueHandle fileOwner(file);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return false;
  // An empty file cannot be mapped, so it ends in false here.
  UniqueHandle mapping(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return false;
  for (uint64_t offset = 0; offset < static_cast<uint64_t>(size.QuadPart);) {
    const size_t length =
        static_cast<size_t>(std::min<uint64_t>(viewBytes, size.QuadPart - offset));
    // The 64-bit offset is passed as two halves: 5 GiB is high 1, low 0x40000000. It must be a
    // multiple of the 64 KiB allocation granularity.
    UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, static_cast<DWORD>(offset >> 32),
                                  static_cast<DWORD>(offset), length));
    if (!view) return false;
    visit(static_cast<const uint8_t*>(view.get()), length);
    offset += length;
  }
  return true;
}

}  // namespace platform
