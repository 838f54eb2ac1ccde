// Deltas on their way to an S3-compatible origin on loopback: sent with the packages, before the
// signature and the list, removed once unlisted for the grace period, and the history store never.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/publish/UploadFixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = "glintpost-publish: ";

// The versions of big.dat: the same 200,000 bytes with a few changed at a place of each.
std::string BigVersion(char version) {
  std::string bytes = PseudoRandomBytes(200000, 1);
  bytes.replace(30000 * static_cast<size_t>(version - 'A' + 1), 4, "v!!v");
  bytes[0] = version;
  return bytes;
}

class DeltaUploadTest : public UploadTest {
 protected:
  std::string History() const { return Dir / "patch.history"; }
  // Publishes big.dat's version, signed; the delta path of each listed delta.
  std::set<std::string> PublishBig(char version) const {
    Put("big.dat", BigVersion(version));
    PublishSigned();
    std::set<std::string> deltas;
    for (const DeltaEntry& delta : Published().Deltas) deltas.insert(DeltaPath(delta));
    return deltas;
  }
};

TEST_F(DeltaUploadTest, DeltasGoWithThePackagesAndLeaveAfterTheGracePeriod) {
  Put("small.txt", "small");
  PublishBig('A');
  ASSERT_EQ(Upload("-q").Status, 0);
  const std::set<std::string> deltasB = PublishBig('B');
  ASSERT_EQ(deltasB.size(), 1u);
  const std::string fromA = *deltasB.begin();

  const ToolRun run = Upload("");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out.substr(0, run.Out.find("revision")),
            "sent     big.dat.bz2\nsent     " + fromA +
                "\nsent     files.lst.bz2.minisig\nsent     files.lst.bz2\n");
  EXPECT_NE(run.Out.find("revision 2: 2 packages, 1 deltas, 4 files sent ("), std::string::npos)
      << run.Out;
  // Before the signature and the list, byte for byte, with no-cache; and nothing of the store:
  // the origin holds what the served folder holds for launchers, and no more.
  const auto served = Served();
  EXPECT_LT(served.at(fromA).Written, served.at("files.lst.bz2.minisig").Written);
  EXPECT_LT(served.at("files.lst.bz2.minisig").Written, served.at("files.lst.bz2").Written);
  const Fetched delta = Get(Url() + fromA);
  EXPECT_EQ(delta.Status, 200);
  EXPECT_EQ(delta.Body, ReadFileBytes(Patch() + "/" + fromA));
  EXPECT_EQ(delta.CacheControl, "no-cache");
  std::set<std::string> local, remote;
  for (const auto& [path, file] : Snapshot(Patch()))
    if (path != "files.lst") local.insert(path);
  for (const auto& [key, object] : served) remote.insert(key);
  EXPECT_EQ(remote, local);
  ASSERT_FALSE(Snapshot(History()).empty());

  // Over the origin, verify checks the delta's size and digest; its base is not at hand there.
  const ToolRun verify =
      RunTool(Dir, "verify " + Url() + " --key '" + TestKeyFile("list.pub") + "'");
  EXPECT_EQ(verify.Status, 0) << verify.Err;
  EXPECT_NE(verify.Out.find("2 packages checked, 0 problems; 1 deltas checked, 0 of them applied "
                            "to their bases"),
            std::string::npos)
      << verify.Out;

  // The next release lists deltas from A and B to C; the one to B is no longer listed, and stays
  // served for launchers that still follow the list before.
  const std::set<std::string> deltasC = PublishBig('C');
  ASSERT_EQ(deltasC.size(), 2u);
  ASSERT_FALSE(deltasC.count(fromA));
  const ToolRun waiting = Upload("");
  EXPECT_EQ(waiting.Status, 0) << waiting.Err;
  EXPECT_NE(waiting.Out.find("waiting  " + fromA + " (not listed; removed by an upload from "),
            std::string::npos)
      << waiting.Out;
  for (const std::string& path : deltasC) EXPECT_EQ(Get(Url() + path).Status, 200) << path;
  EXPECT_EQ(Get(Url() + fromA).Status, 200);

  // Unlisted since long ago (as the remote's record says), it goes.
  WriteFileBytes(Dir / "record", "glintpost-publish unlisted 1\n0 " + fromA + "\n");
  ASSERT_EQ(
      Origin.Rclone("copyto '" + (Dir / "record") + "' origin:bk/upd/patch/.publish-unlisted"), 0);
  const ToolRun late = Upload("");
  EXPECT_EQ(late.Status, 0) << late.Err;
  EXPECT_EQ(late.Out, "removed  " + fromA +
                          "\nrevision 3: 2 packages, 2 deltas, 0 files sent (0.0 MiB), 1 removed, "
                          "0 waiting\n");
  EXPECT_EQ(Get(Url() + fromA).Status, 404);
}

// A listed delta that is really a file of the history store (its folder a link into the store) is
// refused, and nothing is sent.
TEST_F(DeltaUploadTest, NothingOfTheHistoryStoreIsSentThroughALink) {
  PublishBig('A');
  const std::string delta = *PublishBig('B').begin();
  fs::rename(Patch() + "/deltas", History() + "/deltas");
  fs::create_directory_symlink(History() + "/deltas", Patch() + "/deltas");
  for (const char* dry : {"", "--dry-run"}) {
    const ToolRun run = Upload(dry);
    EXPECT_EQ(run.Status, 1) << dry;
    EXPECT_EQ(run.Err, kTool + delta + ": in the history store, which is never uploaded\n" + kTool +
                           "nothing was uploaded\n")
        << dry;
  }
  EXPECT_TRUE(Served().empty());
}

}  // namespace
