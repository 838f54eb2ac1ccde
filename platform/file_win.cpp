/*
 * Implements the file object over a Win32 handle stored as an integer, under sharing rules that
 * hold until the handle is closed. INVALID_HANDLE_VALUE is -1 as an integer, the value Close also
 * leaves behind, so a failed open and a closed file look alike. Reads, writes and seeks work on
 * the handle's one position.
 */
#include <windows.h>

#include "platform/file.h"

namespace platform {

namespace {
HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

File::File(const std::string& path, FileMode mode) {
  HANDLE h = INVALID_HANDLE_VALUE;
  switch (mode) {
    case FileMode::OpenReadDenyWrite:
      // Others may read meanwhile but not write; the open itself fails while somebody has the file
      // open for writing.
      h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
    case FileMode::CreateExclusive:
      // Share mode 0 keeps others from opening the file to read or write; CREATE_ALWAYS empties
      // one that exists.
      h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
    case FileMode::CreateNew:
      h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
    case FileMode::OpenExclusive:
      h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
  }
  Handle = reinterpret_cast<std::intptr_t>(h);
}

int32_t File::Read(void* buffer, int32_t count) {
  DWORD done = 0;
  // At the end of the file ReadFile succeeds with done at 0, which keeps the end apart from the -1
  // of an error.
  if (!ReadFile(AsHandle(Handle), buffer, static_cast<DWORD>(count), &done, nullptr)) return -1;
  return static_cast<int32_t>(done);
}

int32_t File::Write(const void* buffer, int32_t count) {
  DWORD done = 0;
  if (!WriteFile(AsHandle(Handle), buffer, static_cast<DWORD>(count), &done, nullptr)) return -1;
  return static_cast<int32_t>(done);
}

int64_t File::Seek(int64_t offset, SeekOrigin origin) {
  // Indexed by the value of origin, so the order must match SeekOrigin's enumerators.
  static constexpr DWORD kMethod[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  if (!SetFilePointerEx(AsHandle(Handle), distance, &position, kMethod[static_cast<int>(origin)]))
    return -1;
  return position.QuadPart;
}

bool File::Flush() { return FlushFileBuffers(AsHandle(Handle)) != FALSE; }

bool File::Identify(FileIdentity& identity) const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(AsHandle(Handle), &info)) return false;
  // The high half is widened before the shift, as a DWORD has no room for it: high 1 and low 2
  // give 0x100000002.
  identity = {info.dwVolumeSerialNumber,
              static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
  return true;
}

bool File::Close() {
  const bool closed = !IsOpen() || CloseHandle(AsHandle(Handle)) != FALSE;
  Handle = -1;
  return closed;
}

}  // namespace platform
