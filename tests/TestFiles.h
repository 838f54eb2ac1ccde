#pragma once

#include <string>

// A fresh folder for one test below the current folder; removed with its content afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Path of name inside the folder.
  std::string operator/(const std::string& name) const;

 private:
  std::string Root;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// A folder named by an environment variable that the test runner sets; fails the test without it.
std::string FolderFromEnvironment(const char* variable);
// Bytes from a fixed-seed generator: the same for every run and platform.
std::string PseudoRandomBytes(size_t size, unsigned seed);
