#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class FileMode {
  OpenReadDenyWrite,  // read an existing file; others may read it meanwhile but not write it
  CreateExclusive,    // create or empty the file; read and write; no sharing
  CreateNew,          // as CreateExclusive, but fails when anything, a link included, is at path
  OpenExclusive,      // read and write an existing file, kept as it is; no sharing
};

// What tells a file from every other, whatever its names: its volume and its number there.
struct FileIdentity {
  uint64_t Volume = 0;
  uint64_t Number = 0;

  bool operator==(const FileIdentity&) const = default;
};

enum class SeekOrigin { Begin, Current, End };

// An open file; closed when the object goes. On failure the calls return -1 and leave the
// reason for LastErrorMessage().
class File {
 public:
  File() = default;
  File(const std::string& path, FileMode mode);
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Close(); }

  bool IsOpen() const { return Handle != -1; }
  int32_t Read(void* buffer, int32_t count);
  int32_t Write(const void* buffer, int32_t count);
  int64_t Seek(int64_t offset, SeekOrigin origin);
  // Puts the data written so far on the disk itself, past the system's cache.
  bool Flush();
  bool Identify(FileIdentity& identity) const;
  // False when the system reports a failure, such as data it could not write after all.
  bool Close();

 private:
  std::intptr_t Handle = -1;  // a descriptor or a HANDLE; -1 is invalid for both
};

}  // namespace platform
