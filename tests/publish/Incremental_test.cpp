/*
 * Publishes a small release, changes something and publishes again, to see which packages are
 * packed, kept or removed and which revision comes out. SetUp leaves revision 1 of four files in
 * the served folder, and the tests compare later publishes with that state, mostly through
 * snapshots taken just before. The summary that Build returns is checked against the files on disk
 * and the list as read back. Lower revisions and unreadable lists are refused first, then
 * published with Force.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/publish/PublishFixture.h"
#include "tools/publish/common/PublishErrors.h"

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
  // Still 30000 bytes, only from another seed, so a comparison of file sizes alone would miss the
  // change.
  Put("change.dat", PseudoRandomBytes(30000, 4));
  Put("new/c.dat", "new");
  fs::remove(Release() + "/leave.dat");
  const PublishSummary summary = Build(Options());
  EXPECT_EQ(summary.Revision, 2);
  // change.dat and new/c.dat are packed; the one removal is the package of leave.dat.
  EXPECT_EQ(summary.Packed, 2u);
  EXPECT_EQ(summary.Removed, 1u);

  const auto after = Snapshot(Patch());
  EXPECT_EQ(FilesIn(Patch()),
            (std::vector<std::string>{"change.dat.bz2", "files.lst", "files.lst.bz2",
                                      "keep/a.dat.bz2", "keep/b.dat.bz2", "new/c.dat.bz2"}));
  for (const char* kept : {"keep/a.dat.bz2", "keep/b.dat.bz2"}) {
    EXPECT_TRUE(after.at(kept).Bytes == before.at(kept).Bytes) << kept;
    // Packing again could give the same bytes, so the unchanged modification time is what shows
    // that the package was not rewritten.
    EXPECT_EQ(after.at(kept).Modified, before.at(kept).Modified) << kept;
  }
  EXPECT_FALSE(after.at("change.dat.bz2").Bytes == before.at("change.dat.bz2").Bytes);
  EXPECT_TRUE(Extract(Patch() + "/change.dat.bz2") == ReadFileBytes(Release() + "/change.dat"));
  EXPECT_EQ(Extract(Patch() + "/new/c.dat.bz2"), "new");
}

TEST_F(IncrementalTest, AnUnchangedReleaseWritesNothingAndKeepsItsRevision) {
  const auto before = Snapshot(Patch());
  const PublishSummary summary = Build(Options());
  EXPECT_TRUE(summary.Unchanged);
  EXPECT_EQ(summary.Revision, 1);
  EXPECT_EQ(summary.Packed, 0u);
  ExpectUnchanged(Patch(), before, "an unchanged release");
  EXPECT_EQ(Published().Revision, 1);
}

TEST_F(IncrementalTest, AnyChangeOrRevisionGivenMakesANewRevision) {
  // Changes to the list alone (revision, sections, hosts) expect 0 packed files, as the packages
  // can be reused. Giving the served revision again still counts as a publish, though the number
  // stays 1. A damaged package leads to revision 2 even though the release itself is the same.
  const struct {
    const char* what;
    std::function<void(BuildOptions&)> change;
    int32_t revision;
    size_t packed;
  } cases[] = {
      {"--rev", [](BuildOptions& o) { o.Revision = 7; }, 7, 0},
      {"--rev of the served revision", [](BuildOptions& o) { o.Revision = 1; }, 1, 0},
      {"a changed file", [this](BuildOptions&) { Put("change.dat", "changed"); }, 2, 1},
      {"a new file", [this](BuildOptions&) { Put("new.dat", "new"); }, 2, 1},
      {"a file gone", [this](BuildOptions&) { fs::remove(Release() + "/leave.dat"); }, 2, 0},
      {"a critical file", [](BuildOptions& o) { o.Critical = {"leave.dat"}; }, 2, 0},
      {"a host entry",
       [](BuildOptions& o) {
         o.Hosts = {{"10.0.0.1", "login.example"}};
       },
       2, 0},
      {"ModHosts", [](BuildOptions& o) { o.ModHosts = true; }, 2, 0},
      {"a self entry", [](BuildOptions& o) { o.Self = "leave.dat"; }, 2, 0},
      {"a package damaged",
       [this](BuildOptions&) { WriteFileBytes(Patch() + "/change.dat.bz2", "x"); }, 2, 1},
  };
  // Taken before the loop because some cases edit or delete release files; each round restores the
  // release from these bytes.
  const auto release = Snapshot(Release());
  for (const auto& c : cases) {
    fs::remove_all(Patch());
    fs::remove_all(Release());
    for (const auto& [name, state] : release) Put(name, state.Bytes);
    Build(Options());
    BuildOptions options = Options();
    // Has to run after the first publish: several cases change files in the release or served
    // folder instead of the options, and would otherwise be part of revision 1.
    c.change(options);
    const PublishSummary summary = Build(options);
    EXPECT_FALSE(summary.Unchanged) << c.what;
    EXPECT_EQ(summary.Revision, c.revision) << c.what;
    EXPECT_EQ(summary.Packed, c.packed) << c.what;
    EXPECT_EQ(Published().Revision, c.revision) << c.what;
  }
}

TEST_F(IncrementalTest, APackageThatIsMissingOrOfAnotherSizeIsPackedAgain) {
  fs::remove(Patch() + "/keep/a.dat.bz2");
  // The package keeps its name but is cut to 20 bytes, so finding a file there is not enough to
  // reuse it.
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
  // Gives the refused publish something to pack; the old bytes of change.dat.bz2 afterwards show
  // that it was refused before any package was replaced.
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

  // Equal to the published revision is allowed without Force; only a lower one is refused.
  options.Revision = 10;
  EXPECT_EQ(Build(options).Revision, 10);
  options.Revision = 3;
  options.Force = true;
  EXPECT_EQ(Build(options).Revision, 3);
  EXPECT_EQ(Published().Revision, 3);
  Put("change.dat", "changed again");
  // Numbering goes on from the list now served, 3 + 1 = 4, not from the highest revision ever
  // published, 10.
  EXPECT_EQ(Build(Options()).Revision, 4);
}

TEST_F(IncrementalTest, FoldersThatNoFileUsesAnyMoreAreRemoved) {
  Put("old/x.dat", "x");
  Put("old/deep/y.dat", "y");
  Put("kept/z.dat", "z");
  Put("kept/gone/w.dat", "w");
  Build(Options());
  fs::remove_all(Release() + "/old");
  fs::remove_all(Release() + "/kept/gone");
  // Counts packages, not folders: x.dat, y.dat and w.dat. The folder kept stays, since z.dat still
  // uses it.
  EXPECT_EQ(Build(Options()).Removed, 3u);
  EXPECT_FALSE(fs::exists(Patch() + "/old"));
  EXPECT_FALSE(fs::exists(Patch() + "/kept/gone"));
  EXPECT_TRUE(fs::exists(Patch() + "/kept/z.dat.bz2"));
  EXPECT_TRUE(fs::exists(Patch() + "/keep/a.dat.bz2"));
}

TEST_F(IncrementalTest, KeepOldKeepsThePackagesOfFilesThatLeft) {
  fs::remove(Release() + "/leave.dat");
  BuildOptions options = Options();
  options.KeepOld = true;
  EXPECT_EQ(Build(options).Removed, 0u);
  EXPECT_TRUE(fs::exists(Patch() + "/leave.dat.bz2"));
  // The package stays on disk, but the list no longer names it.
  EXPECT_EQ(ReadFileBytes(Patch() + "/files.lst").find("leave.dat"), std::string::npos);
}

TEST_F(IncrementalTest, AFileMovingToAnotherSectionKeepsItsPackage) {
  const auto before = Snapshot(Patch());
  BuildOptions options = Options();
  options.Critical = {"keep/*"};
  EXPECT_EQ(Build(options).Packed, 0u);
  const FileList list = Published();
  ASSERT_EQ(list.Critical.size(), 2u);
  // The pattern is written with a slash, while names in the list have a backslash.
  EXPECT_EQ(list.Critical[0].Name, "keep\\a.dat");
  EXPECT_EQ(Snapshot(Patch()).at("keep/a.dat.bz2").Modified, before.at("keep/a.dat.bz2").Modified);
}

TEST_F(IncrementalTest, AListThatCannotBeReadIsOnlyReplacedWithForce) {
  // Only the packed list is spoilt; files.lst beside it is intact and is not used in its place.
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
  // With no readable list there is no revision to count from, so it starts at 1 again, and all
  // four files are packed although their packages are still there.
  EXPECT_EQ(summary.Revision, 1);
  EXPECT_EQ(summary.Packed, 4u);
  EXPECT_EQ(Published().Normal.size(), 4u);
}

}  // namespace
