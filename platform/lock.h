#pragma once

#include <cstdint>
#include <string>

namespace platform {

// An exclusive lock on the file at path, made if missing, that one process at a time can hold. The
// system lets it go when the process ends, however it ends; a file a killed holder left behind
// blocks nobody.
class FileLock {
 public:
  // Tries once, without waiting. When it is held, the file holds the process's id, for the next
  // one that tries to read with Holder().
  explicit FileLock(const std::string& path);
  // Removes the file, then lets the lock go.
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool IsHeld() const { return Held; }
  // Whether another process holds it; else, when it is not held, the file cannot be made.
  bool HeldElsewhere() const { return Elsewhere; }
  // When another process holds it, that one's id (empty when it cannot be read); when the file
  // cannot be made, the system's reason.
  const std::string& Holder() const { return Other; }

 private:
  std::string Path;
  std::intptr_t Handle = -1;
  bool Held = false;
  bool Elsewhere = false;
  std::string Other;
};

}  // namespace platform
