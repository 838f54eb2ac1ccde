#pragma once

#include <string>

// A new, empty file with a name of its own in the system's folder for temporary files; removed
// with the object.
class TTemporaryFile {
 public:
  TTemporaryFile();
  ~TTemporaryFile();
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  const std::string& Path() const { return FilePath; }

 private:
  std::string FilePath;
};
