// One publish at a time per served folder, and a lock left by a killed publish blocks nobody.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/lock.h"
#include "tests/publish/PublishFixture.h"

namespace {

namespace fs = std::filesystem;

// Begins with revision 1 published and a.dat changed since, so the tool's next successful run
// raises the revision to 2. The revision thus tells whether a publish took place.
class LockTest : public PublishTest {
 protected:
  void SetUp() override {
    Put("a.dat", "a");
    Build(Options());
    Put("a.dat", "changed");
  }
  std::string Lock() const { return Patch() + "/.publish-lock"; }
  ToolRun Publish() const {
    return RunTool(Dir, "build '" + Release() + "' '" + Patch() + "' --quiet");
  }
};

TEST_F(LockTest, ASecondPublishNamesTheProcessThatHoldsTheFolderAndExitsWithTwo) {
  const auto before = Snapshot(Patch());
  {
    // The test process itself holds the lock, which is why the message must name getpid(). The end
    // of the block releases it and removes its file.
    platform::FileLock held(Lock());
    ASSERT_TRUE(held.IsHeld());
    const ToolRun run = Publish();
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, "glintpost-publish: another publish into PATCH_DIR \"" + Patch() +
                           "\" is running (process " + std::to_string(getpid()) +
                           "): one publish at a time\n");
    EXPECT_EQ(Published().Revision, 1);
  }
  EXPECT_FALSE(fs::exists(Lock()));
  // Compared after the block, since the lock file lies inside the patch folder and could count as
  // an extra file.
  ExpectUnchanged(Patch(), before, "while another publish ran");
  EXPECT_EQ(Publish().Status, 0);
  EXPECT_EQ(Published().Revision, 2);
  EXPECT_FALSE(fs::exists(Lock()));
}

TEST_F(LockTest, ALockFileLeftByAKilledPublishBlocksNobody) {
  // The file exists but no process holds a lock on it, so its mere presence must not stop a
  // publish.
  WriteFileBytes(Lock(), "999999");
  const ToolRun run = Publish();
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(Published().Revision, 2);
  EXPECT_FALSE(fs::exists(Lock()));
}

}  // namespace
