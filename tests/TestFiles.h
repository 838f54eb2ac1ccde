#pragma once

#include <string>
#include <vector>

// A fresh folder for one test in the folder that the test server serves (GLINTPOST_WORK), or in
// the system's temporary folder; removed with its content afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Path of name inside the folder.
  std::string operator/(const std::string& name) const;
  // The folder's name, which is also its path on the test HTTP server.
  const std::string& Name() const { return Folder; }

 private:
  std::string Folder;
  std::string Root;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// A folder named by an environment variable that the test runner sets; throws without it, so that
// no test falls back to a path of its own making.
std::string FolderFromEnvironment(const char* variable);
// Base URL of the loopback test HTTP server, which serves the current folder; ends in "/".
std::string TestServerUrl();
// The requests for files of a scratch folder that the test server has had since the object was
// made, one "METHOD PATH AGENT" line each: the server's log is appended to across runs and by
// tests running beside each other, so a test reads only its own requests.
class ServerRequests {
 public:
  explicit ServerRequests(const ScratchDir& dir);
  std::vector<std::string> Since() const;

 private:
  std::string Folder;
  size_t Start;
};
// Bytes from a fixed-seed generator: the same for every run and platform.
std::string PseudoRandomBytes(size_t size, unsigned seed);
// A bzip2 stream of bytes, written by the library's own compressor.
std::string Compress(const std::string& bytes, int blockSize = 9);
// The MD5 digest of bytes as 32 lowercase hexadecimal digits.
std::string Md5Hex(const std::string& bytes);
// The files below folder, as sorted relative paths with "/".
std::vector<std::string> FilesIn(const std::string& folder);
// FilesIn, but for the parts of downloads cut short, which a run that failed keeps for the next.
std::vector<std::string> FilesOutsideParts(const std::string& folder);
