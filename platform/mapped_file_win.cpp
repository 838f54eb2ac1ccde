#include <windows.h>

#include "platform/mapped_file.h"

namespace platform {

MappedFile::MappedFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  File = reinterpret_cast<std::intptr_t>(file);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return;
  Bytes = static_cast<uint64_t>(size.QuadPart);
  // Fails for an empty file.
  Mapping = reinterpret_cast<std::intptr_t>(
      CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
}

MappedFile::~MappedFile() {
  if (Mapping != 0) CloseHandle(reinterpret_cast<HANDLE>(Mapping));
  if (File != -1) CloseHandle(reinterpret_cast<HANDLE>(File));
}

MappedFile::View MappedFile::Map(uint64_t offset, size_t size) const {
  void* data = MapViewOfFile(reinterpret_cast<HANDLE>(Mapping), FILE_MAP_READ,
                             static_cast<DWORD>(offset >> 32), static_cast<DWORD>(offset), size);
  return data ? View(static_cast<const uint8_t*>(data), size) : View();
}

MappedFile::View::~View() {
  if (Data) UnmapViewOfFile(Data);
}

}  // namespace platform
