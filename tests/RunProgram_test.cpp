#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

  // The folder the probe reports it was started in, once it has written it.
  static std::string Started(const fs::path& folder) {
    const fs::path marker = folder / "started.txt";
    for (int i = 0; i < 200 && !fs::exists(marker); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(marker) ? ReadFileBytes(marker.string()) : "not started";
  }

  ScratchDir Dir;
  fs::path Previous;
};

TEST_F(RunProgramTest, StartsTheProgramInItsOwnFolder) {
  for (const std::string& folder :
       {std::string("system"), std::string("with blank"), std::string(120, 'l')}) {
    RunProgram(Probe(folder));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), Dir / folder)) << folder;
    EXPECT_TRUE(fs::equivalent(Started(Dir / folder), Dir / folder)) << folder;
  }
}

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
