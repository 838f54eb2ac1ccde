// A publish interrupted by SIGINT or SIGTERM part-way removes what it wrote and says so; the old
// release stays served whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "tests/publish/PublishFixture.h"
#include "tools/publish/verify/Verify.h"

// POSIX leaves the declaration of environ to the program; Start passes it on so that the tool runs
// with the test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

class InterruptTest : public PublishTest {
 protected:
  // Starts the tool publishing the release, its output into files of the scratch folder.
  pid_t Start() const {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = Dir / "tool.out", err = Dir / "tool.err";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string tool = FolderFromEnvironment("GLINTPOST_PUBLISH");
    std::string release = Release(), patch = Patch();
    // posix_spawn takes an array of writable char pointers that ends in nullptr. The paths are
    // therefore non-const local strings, which also keeps their bytes alive until the call
    // returns.
    std::vector<char*> argv = {tool.data(),  const_cast<char*>("build"),  release.data(),
                               patch.data(), const_cast<char*>("--jobs"), const_cast<char*>("1"),
                               nullptr};
    pid_t pid = -1;
    // EXPECT rather than ASSERT, since gtest's fatal checks need a function returning void; the
    // caller's ASSERT_GT on the pid is what stops the test.
    EXPECT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Tells that the publish has begun writing: a name containing ".publish-tmp" has appeared in the
  // patch folder.
  bool HasTemporaryFile() const {
    for (const std::string& name : FilesIn(Patch()))
      if (name.find(".publish-tmp") != std::string::npos) return true;
    return false;
  }
};

TEST_F(InterruptTest, AnInterruptedPublishRemovesItsFilesAndLeavesTheOldRelease) {
  for (const int signal : {SIGINT, SIGTERM}) {
    // Both signals start from empty folders, so the second round does not inherit the big files of
    // the first.
    fs::remove_all(Patch());
    fs::remove_all(Release());
    Put("a.dat", "old a");
    Put("data/b.dat", "old b");
    Build(Options());
    const auto before = Snapshot(Patch());
    // Random bytes compress slowly: the publish is still packing when it is interrupted.
    for (int i = 0; i < 4; ++i)
      Put("big/" + std::to_string(i) + ".dat", PseudoRandomBytes(30 << 20, i));
    // Changes a file of the old release too, so the interrupted publish has a package to replace
    // as well as new ones to add.
    Put("a.dat", "new a");
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    while (!HasTemporaryFile()) {
      int status = 0;
      // With WNOHANG, waitpid returns 0 while the child still runs. Once the tool has ended it
      // returns the pid, and the test fails here instead of polling forever.
      ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the publish ended before it was interrupted";
      usleep(1000);
    }
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The tool has to catch the signal and exit by itself: death by the signal would make
    // WIFEXITED false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << signal;
    EXPECT_EQ(ReadFileBytes(Dir / "tool.err"),
              "glintpost-publish: interrupted, nothing published\n")
        << signal;
    ExpectUnchanged(Patch(), before, "after an interruption");
    // The snapshot compares files, so an empty folder left behind needs this check of its own.
    EXPECT_FALSE(fs::exists(Patch() + "/big")) << signal;
    VerifyOptions verify;
    verify.Target = Patch();
    verify.Quiet = true;
    const VerifySummary summary = Verify(verify, false);
    EXPECT_EQ(summary.Problems, std::vector<std::string>{}) << signal;
    // The packages of a.dat and data/b.dat, both from the old release.
    EXPECT_EQ(summary.Packages, 2u);
  }
  fs::remove(Dir / "tool.out");
  fs::remove(Dir / "tool.err");
}

}  // namespace
