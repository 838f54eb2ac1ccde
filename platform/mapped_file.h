#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// A file opened for reading, others free to read and write it, with the sequential hint, and
// mapped read-only when a view is first asked for. An empty file or a folder cannot be mapped.
class MappedFile {
 public:
  // A read-only view of part of the file; Data is null when it could not be mapped.
  class View {
   public:
    View() = default;
    View(const uint8_t* data, size_t size) : Data(data), Size(size) {}
    View(View&& other) noexcept;
    View& operator=(View&& other) noexcept;
    ~View();

    const uint8_t* Data = nullptr;
    size_t Size = 0;
  };

  explicit MappedFile(const std::string& path);
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Whether it can be mapped: a file that is not empty.
  bool IsOpen() const { return Mappable; }
  uint64_t Size() const { return Bytes; }
  // offset is a multiple of 64 KiB.
  View Map(uint64_t offset, size_t size) const;
  // Up to count bytes from the start of the file, read rather than mapped: for a small file a
  // mapping costs more than the copy (under Wine each mapping call is a trip to its server). How
  // many were read; -1 when the read failed.
  int64_t ReadStart(void* buffer, size_t count) const;

 private:
  std::intptr_t File = -1;            // a descriptor or a HANDLE
  mutable std::intptr_t Mapping = 0;  // the HANDLE of the mapping object, once made (Windows)
  bool Mappable = false;
  uint64_t Bytes = 0;
};

}  // namespace platform
