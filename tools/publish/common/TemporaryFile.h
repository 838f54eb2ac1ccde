#pragma once

#include <cstddef>
#include <string>

#include "platform/file.h"

// A new, empty file with a name of its own in the system's folder for temporary files, open for
// writing; removed with the object.
class TTemporaryFile {
 public:
  TTemporaryFile();
  ~TTemporaryFile();
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  const std::string& Path() const { return FilePath; }
  // Raises EInOutError.
  void Write(const char* data, size_t size);
  // Closes the file, so that it can be opened by its name. Raises EInOutError.
  void Close();

 private:
  std::string FilePath;
  platform::File Out;
};

// A file that is to take the place of target, written beside it under a temporary name. It is
// made there anew and never through a link: whatever a killed publish left under that name is
// removed first. Its identity tells it from a file that another program puts under its name.
class TNewFile {
 public:
  // Raises EInOutError.
  explicit TNewFile(const std::string& target);

  // Raises EInOutError.
  void Write(const char* data, size_t size);
  // Puts the data on disk. Raises EInOutError.
  void Complete();
  // While the file is open, no other file can take its identity. Raises EInOutError.
  void Close();

  const std::string& Target() const { return TargetPath; }
  const std::string& Path() const { return TemporaryPath; }
  // Whether path names this very file.
  bool IsAt(const std::string& path) const;

 private:
  std::string TargetPath;
  std::string TemporaryPath;
  platform::File Out;
  platform::FileIdentity Identity;
};
