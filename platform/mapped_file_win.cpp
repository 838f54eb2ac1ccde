/*
 * Reads a file through a Windows file mapping, or by a plain read of its start. The constructor
 * only opens and measures the file; the first Map creates the mapping object, which later calls
 * share. Each view releases itself, and keeps its pages even after the handles here are closed.
 */
#include <windows.h>

#include "platform/mapped_file.h"

namespace platform {

MappedFile::MappedFile(const std::string& path) {
  // A folder fails to open here, since CreateFileA wants FILE_FLAG_BACKUP_SEMANTICS for one.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  File = reinterpret_cast<std::intptr_t>(file);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return;
  Bytes = static_cast<uint64_t>(size.QuadPart);
  Mappable = Bytes > 0;
}

MappedFile::~MappedFile() {
  // The two empty values differ because the calls do: CreateFileMappingA fails with null,
  // CreateFileA with INVALID_HANDLE_VALUE, which is -1.
  if (Mapping != 0) CloseHandle(reinterpret_cast<HANDLE>(Mapping));
  if (File != -1) CloseHandle(reinterpret_cast<HANDLE>(File));
}

MappedFile::View MappedFile::Map(uint64_t offset, size_t size) const {
  if (Mapping == 0)
    Mapping = reinterpret_cast<std::intptr_t>(
        CreateFileMappingA(reinterpret_cast<HANDLE>(File), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (Mapping == 0) return View();
  // The offset goes in as two 32-bit halves: 0x100010000 becomes 1 and 0x10000.
  void* data = MapViewOfFile(reinterpret_cast<HANDLE>(Mapping), FILE_MAP_READ,
                             static_cast<DWORD>(offset >> 32), static_cast<DWORD>(offset), size);
  return data ? View(static_cast<const uint8_t*>(data), size) : View();
}

int64_t MappedFile::ReadStart(void* buffer, size_t count) const {
  OVERLAPPED start{};  // from offset 0, whatever was read before
  DWORD done = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(File), buffer, static_cast<DWORD>(count), &done, &start))
    return -1;
  return done;
}

MappedFile::View::~View() {
  if (Data) UnmapViewOfFile(Data);
}

}  // namespace platform
