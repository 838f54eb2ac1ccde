#include <gtest/gtest.h>

#if __has_include(<sys/wait.h>)
#include <sys/wait.h>
#endif

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/TestFiles.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

namespace {

namespace fs = std::filesystem;

// Copies of the probe program in folders of the scratch folder; the current folder is restored
// after each test.
class RunProgramTest : public testing::Test {
 protected:
  RunProgramTest() : Previous(fs::current_path()) {}
  ~RunProgramTest() override { fs::current_path(Previous); }

  // A copy of the probe in folder (relative to the scratch folder), as a path with "\".
  std::string Probe(const std::string& folder) {
    fs::create_directories(Dir / folder);
    const fs::path probe = FolderFromEnvironment("GLINTPOST_PROBE");
    const fs::path copy = fs::path(Dir / folder) / probe.filename();
    fs::copy_file(probe, copy);
    std::string path = copy.string();
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }

  // Whether the probe reports within 10 s that it was started in folder. Its report file exists
  // before the folder is written to it, so the file is read until it names the folder.
  static testing::AssertionResult StartedIn(const fs::path& folder) {
    const fs::path marker = folder / "started.txt";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string report = "nothing";
    do {
      std::ostringstream bytes;
      if (std::ifstream in{marker, std::ios::binary}; in && bytes << in.rdbuf())
        report = bytes.str();
      std::error_code error;
      if (fs::equivalent(report, folder, error)) return testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return testing::AssertionFailure() << "the probe reported \"" << report << "\"";
  }

  ScratchDir Dir;
  fs::path Previous;
};

TEST_F(RunProgramTest, StartsTheProgramInItsOwnFolder) {
  for (const std::string& folder :
       {std::string("system"), std::string("with blank"), std::string(120, 'l')}) {
    RunProgram(Probe(folder));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), Dir / folder)) << folder;
    EXPECT_TRUE(StartedIn(Dir / folder)) << folder;
  }
}

#if __has_include(<sys/wait.h>)
// The program is not the caller's child: nothing of it is left for the caller to reap.
TEST_F(RunProgramTest, LeavesNoChildBehind) {
  RunProgram(Probe("system"));
  ASSERT_TRUE(StartedIn(Dir / "system"));
  const pid_t child = waitpid(-1, nullptr, WNOHANG);
  const int error = errno;
  EXPECT_TRUE(child == -1 && error == ECHILD) << "child " << child << " is left";
}
#endif

TEST_F(RunProgramTest, AFolderThatCannotBeMadeCurrentRaises) {
  const fs::path before = fs::current_path();
  EXPECT_THROW(RunProgram(Dir / "missing" + "\\x.exe"), EInOutError);
  EXPECT_EQ(fs::current_path(), before);
}

TEST_F(RunProgramTest, AMissingProgramIsNotReported) {
  fs::create_directories(Dir / "empty");
  EXPECT_NO_THROW(RunProgram(Dir / "empty" + "\\missing.exe"));
  EXPECT_TRUE(fs::equivalent(fs::current_path(), Dir / "empty"));
}

}  // namespace
