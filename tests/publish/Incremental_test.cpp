#include <gtest/gtest.h>

#include <filesystem>

#include "tests/publish/PublishFixture.h"
#include "tools/publish/PublishErrors.h"

namespace {

namespace fs = std::filesystem;

class IncrementalTest : public PublishTest {
 protected:
  void SetUp() override {
    Put("keep/a.dat", PseudoRandomBytes(40000, 1));
    Put("keep/b.dat", std::string(90000, 'b'));
    Put("change.dat", PseudoRandomBytes(30000, 2));
    Put("leave.dat", PseudoRandomBytes(20000, 3));
    Build(Options());
  }
};

TEST_F(IncrementalTest, OnlyChangedAndNewFilesArePackedAndLeftOnesRemoved) {
  const auto before = Snapshot(Patch());
  Put("change.dat", PseudoRandomBytes(30000, 4));
  Put("new/c.dat", "new");
  fs::remove(Release() + "/leave.dat");
  const PublishSummary summary = Build(Options());
  EXPECT_EQ(summary.Revision, 2);
  EXPECT_EQ(summary.Packed, 2u);
  EXPECT_EQ(summary.Removed, 1u);

  const auto after = Snapshot(Patch());
  EXPECT_EQ(FilesIn(Patch()),
            (std::vector<std::string>{"change.dat.bz2", "files.lst", "files.lst.bz2",
                                      "keep/a.dat.bz2", "keep/b.dat.bz2", "new/c.dat.bz2"}));
  for (const char* kept : {"keep/a.dat.bz2", "keep/b.dat.bz2"}) {
    EXPECT_TRUE(after.at(kept).Bytes == before.at(kept).Bytes) << kept;
    EXPECT_EQ(after.at(kept).Modified, before.at(kept).Modified) << kept;
  }
  EXPECT_FALSE(after.at("change.dat.bz2").Bytes == before.at("change.dat.bz2").Bytes);
  EXPECT_TRUE(Extract(Patch() + "/change.dat.bz2") == ReadFileBytes(Release() + "/change.dat"));
  EXPECT_EQ(Extract(Patch() + "/new/c.dat.bz2"), "new");
}

TEST_F(IncrementalTest, AnUnchangedReleaseKeepsEveryPackageAndRaisesTheRevision) {
  const auto before = Snapshot(Patch());
  const PublishSummary summary = Build(Options());
  EXPECT_EQ(summary.Revision, 2);
  EXPECT_EQ(summary.Packed, 0u);
  const auto after = Snapshot(Patch());
  for (const auto& [name, state] : before) {
    if (name.rfind("files.lst", 0) == 0) continue;
    EXPECT_EQ(after.at(name).Modified, state.Modified) << name;
  }
}

TEST_F(IncrementalTest, APackageThatIsMissingOrOfAnotherSizeIsPackedAgain) {
  fs::remove(Patch() + "/keep/a.dat.bz2");
  fs::resize_file(Patch() + "/keep/b.dat.bz2", 20);
  const auto before = Snapshot(Patch());
  EXPECT_EQ(Build(Options()).Packed, 2u);
  EXPECT_TRUE(Extract(Patch() + "/keep/a.dat.bz2") == ReadFileBytes(Release() + "/keep/a.dat"));
  EXPECT_TRUE(Extract(Patch() + "/keep/b.dat.bz2") == ReadFileBytes(Release() + "/keep/b.dat"));
  EXPECT_EQ(Snapshot(Patch()).at("change.dat.bz2").Modified, before.at("change.dat.bz2").Modified);
}

TEST_F(IncrementalTest, ARevisionLowerThanThePublishedOneNeedsForce) {
  BuildOptions options = Options();
  options.Revision = 10;
  Build(options);
  const auto before = Snapshot(Patch());
  options.Revision = 9;
  Put("change.dat", "changed");
  try {
    Build(options);
    ADD_FAILURE() << "a lower revision was published";
  } catch (const EUsage& e) {
    EXPECT_EQ(e.Message,
              "--rev 9 is lower than the published revision 10 (--force publishes it anyway)");
  }
  EXPECT_EQ(Snapshot(Patch()).size(), before.size());
  EXPECT_TRUE(Snapshot(Patch()).at("change.dat.bz2").Bytes == before.at("change.dat.bz2").Bytes);
  EXPECT_EQ(Published().Revision, 10);

  options.Revision = 10;
  EXPECT_EQ(Build(options).Revision, 10);
  options.Revision = 3;
  options.Force = true;
  EXPECT_EQ(Build(options).Revision, 3);
  EXPECT_EQ(Published().Revision, 3);
  EXPECT_EQ(Build(Options()).Revision, 4);
}

TEST_F(IncrementalTest, KeepOldKeepsThePackagesOfFilesThatLeft) {
  fs::remove(Release() + "/leave.dat");
  BuildOptions options = Options();
  options.KeepOld = true;
  EXPECT_EQ(Build(options).Removed, 0u);
  EXPECT_TRUE(fs::exists(Patch() + "/leave.dat.bz2"));
  EXPECT_EQ(ReadFileBytes(Patch() + "/files.lst").find("leave.dat"), std::string::npos);
}

TEST_F(IncrementalTest, AFileMovingToAnotherSectionKeepsItsPackage) {
  const auto before = Snapshot(Patch());
  BuildOptions options = Options();
  options.Critical = {"keep/*"};
  EXPECT_EQ(Build(options).Packed, 0u);
  const FileList list = Published();
  ASSERT_EQ(list.Critical.size(), 2u);
  EXPECT_EQ(list.Critical[0].Name, "keep\\a.dat");
  EXPECT_EQ(Snapshot(Patch()).at("keep/a.dat.bz2").Modified, before.at("keep/a.dat.bz2").Modified);
}

TEST_F(IncrementalTest, AListThatCannotBeReadIsOnlyReplacedWithForce) {
  WriteFileBytes(Patch() + "/files.lst.bz2", "<html>not a list</html>");
  const auto before = Snapshot(Patch());
  try {
    Build(Options());
    ADD_FAILURE() << "published over a list it could not read";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message, "Cannot read the published list \"" + Patch() +
                             "/files.lst.bz2\": error -5 (--force publishes over it)");
  }
  EXPECT_EQ(Snapshot(Patch()).size(), before.size());
  BuildOptions options = Options();
  options.Force = true;
  const PublishSummary summary = Build(options);
  EXPECT_EQ(summary.Revision, 1);
  EXPECT_EQ(summary.Packed, 4u);
  EXPECT_EQ(Published().Normal.size(), 4u);
}

}  // namespace
