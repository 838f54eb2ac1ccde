/*
 * Gives the tests their scratch folders, file access, packed and hashed bytes, and a view of the
 * test server's requests. A scratch folder is named after the running test, and that name also
 * picks the test's own lines out of the server's shared log. The server's address and log are
 * found through an environment variable.
 */
#include "tests/TestFiles.h"

#include "engine/Paths.h"
#include "engine/md5.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Where scratch folders go: the folder that the test server serves, which the test runner names,
// or else the system's temporary folder; never the current folder.
fs::path ScratchRoot() {
  if (const char* work = std::getenv("GLINTPOST_WORK")) return work;
  return fs::temp_directory_path() / "glintpost-tests";
}

}  // namespace

ScratchDir::ScratchDir() {
  // GoogleTest has no current test outside a running one, so a ScratchDir can be made at the
  // earliest in a fixture's constructor.
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  Folder = std::string(info->test_suite_name()) + "." + info->name();
  // Names of parameterised tests contain "/", which would nest folders.
  for (char& c : Folder)
    if (c == '/') c = '_';
  Root = (ScratchRoot() / Folder).string();
  // Clears what an earlier run may have left, so the test starts with an empty folder.
  fs::remove_all(Root);
  fs::create_directories(Root);
}

ScratchDir::~ScratchDir() {
  // The overload with an error code does not throw, as an exception leaving a destructor would end
  // the whole test program.
  std::error_code ignored;
  fs::remove_all(Root, ignored);
}

std::string ScratchDir::operator/(const std::string& name) const {
  return (fs::path(Root) / name).string();
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // EXPECT does not stop the function: an unreadable file marks the test as failed and an empty
  // string is returned.
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(out) << "cannot write " << path;
}

std::string FolderFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0')
    throw std::runtime_error(std::string(variable) + " is not set: run the tests through ctest");
  return value;
}

std::string PseudoRandomBytes(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  // The standard fixes the output of mt19937, so a size and seed give the same bytes everywhere.
  for (char& c : bytes) c = static_cast<char>(generator() & 0xff);
  return bytes;
}

std::string TestServerUrl() {
  const std::string state = FolderFromEnvironment("GLINTPOST_HTTP_STATE");
  std::string port = ReadFileBytes(state + "/port");
  while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
  EXPECT_FALSE(port.empty()) << "the test HTTP server is not up";
  return "http://127.0.0.1:" + port + "/";
}

namespace {

std::string RequestLogPath() {
  return FolderFromEnvironment("GLINTPOST_HTTP_STATE") + "/requests.log";
}

}  // namespace

// Start is the log's size in bytes at this moment, so make the object just before the requests to
// be watched. The slashes on both sides keep a folder from matching a longer name that begins or
// ends with it.
ServerRequests::ServerRequests(const ScratchDir& dir)
    : Folder("/" + dir.Name() + "/"), Start(ReadFileBytes(RequestLogPath()).size()) {}

std::vector<std::string> ServerRequests::Since() const {
  std::istringstream log(ReadFileBytes(RequestLogPath()).substr(Start));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);)
    if (line.find(Folder) != std::string::npos) lines.push_back(line);
  return lines;
}

std::string Compress(const std::string& bytes, int blockSize) {
  // bzip2 asks for room for the input plus one percent and 600 bytes, because data that does not
  // pack grows: 1000 bytes get 1610.
  std::vector<char> out(bytes.size() + bytes.size() / 100 + 600);
  // Holds the buffer's capacity before the call and the packed size after it.
  auto length = static_cast<unsigned>(out.size());
  const int result = BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(bytes.data()),
                                              static_cast<unsigned>(bytes.size()), blockSize, 0, 0);
  EXPECT_EQ(result, BZ_OK);
  return std::string(out.data(), length);
}

std::string Md5Hex(const std::string& bytes) {
  TMD5Context context;
  context.Update(bytes.data(), bytes.size());
  return DigestToHex(context.Final());
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      names.push_back(fs::relative(entry.path(), folder).generic_string());
  // Directory iteration has no set order; sorting lets tests compare the lists directly.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> FilesOutsideParts(const std::string& folder) {
  std::vector<std::string> names = FilesIn(folder);
  std::erase_if(names, [](const std::string& name) {
    // Matches at position 0 only, and the added "/" keeps files whose names merely begin like the
    // folder's.
    return name.rfind(std::string(kPartsFolder) + "/", 0) == 0;
  });
  return names;
}
