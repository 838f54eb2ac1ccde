// The deltas that build makes from the earlier versions that the history store beside the served
// folder keeps, each checked by paths of their own: the launcher's patcher, b2sum and md5sum.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/DeltaPatch.h"
#include "tests/publish/PublishFixture.h"
#include "tools/publish/build/Deltas.h"
#include "util/Exceptions.h"
#include "util/Stream.h"

namespace {

namespace fs = std::filesystem;

// The versions of big.dat: the same 200,000 bytes with a few changed at a place of each.
std::string BigVersion(char version) {
  std::string bytes = PseudoRandomBytes(200000, 1);
  if (version != 'A') bytes.replace(30000 * static_cast<size_t>(version - 'A'), 4, "v!!v");
  bytes[0] = version;
  return bytes;
}

class DeltaTest : public PublishTest {
 protected:
  std::string History() const { return Dir / "patch.history"; }
  // The files below folder, none when there is no such folder.
  static std::set<std::string> Names(const std::string& folder) {
    if (!fs::exists(folder)) return {};
    const std::vector<std::string> files = FilesIn(folder);
    return {files.begin(), files.end()};
  }
  PublishSummary Publish(unsigned history) const {
    BuildOptions options = Options();
    options.DeltaHistory = history;
    return Build(options);
  }
  // The first word that command writes on its standard output.
  std::string FirstWord(const std::string& command) const {
    const std::string out = Dir / "command.out";
    EXPECT_EQ(Shell(command + " >'" + out + "'"), 0) << command;
    const std::string text = ReadFileBytes(out);
    fs::remove(out);
    return text.substr(0, text.find(' '));
  }
  // Checks each delta that list names in the served folder, by paths of their own: its size,
  // b2sum's digest of it, and what the launcher's patcher makes of the base's bytes (contents,
  // by MD5), which md5sum reads back.
  void ExpectDeltasMake(const FileList& list,
                        const std::map<std::string, std::string>& contents) const {
    for (const DeltaEntry& delta : list.Deltas) {
      const std::string path = Patch() + "/" + DeltaPath(delta);
      SCOPED_TRACE(DeltaPath(delta));
      ASSERT_TRUE(contents.count(delta.BaseMd5) && contents.count(delta.NewMd5));
      EXPECT_EQ(fs::file_size(path), delta.Size);
      EXPECT_EQ(FirstWord("b2sum -l 256 '" + path + "'"), delta.Blake2b);
      const std::string base = Dir / "base", made = Dir / "made";
      WriteFileBytes(base, contents.at(delta.BaseMd5));
      {
        TFileStream target(made, platform::FileMode::CreateExclusive);
        ApplyDelta(platform::RealSystem(), path, base, target, {});
      }
      EXPECT_EQ(ReadFileBytes(made), contents.at(delta.NewMd5));
      EXPECT_EQ(FirstWord("md5sum '" + made + "'"), delta.NewMd5);
      fs::remove(base);
      fs::remove(made);
    }
  }
};

// big.dat through five revisions (unchanged in the third); small.dat, below the size for deltas,
// and whole.dat, replaced whole each time, whose deltas would be no smaller than its package;
// same.dat never changes.
TEST_F(DeltaTest, MakesADeltaFromEachDistinctVersionOfTheLastRevisionsAndKeepsWhatTheyNeed) {
  const std::string big = "BBBCD";  // big.dat of revisions 2 to 5, after A
  for (const unsigned history : {0u, 1u, 3u}) {
    SCOPED_TRACE("--delta-history " + std::to_string(history));
    fs::remove_all(Release());
    fs::remove_all(Patch());
    fs::remove_all(History());
    std::vector<std::string> bigMd5 = {Md5Hex(BigVersion('A'))};
    std::map<std::string, std::string> contents = {{bigMd5[0], BigVersion('A')}};
    std::vector<std::set<std::string>> storable = {};
    Put("big.dat", BigVersion('A'));
    Put("same.dat", PseudoRandomBytes(70000, 2));
    Put("small.dat", PseudoRandomBytes(60000, 3));
    Put("whole.dat", PseudoRandomBytes(100000, 4));
    auto storableNow = [&] {
      return std::set<std::string>{bigMd5.back(), Md5Hex(ReadFileBytes(Release() + "/same.dat")),
                                   Md5Hex(ReadFileBytes(Release() + "/whole.dat"))};
    };
    Publish(history);
    storable.push_back(storableNow());
    std::map<std::string, FileState> lastDeltas;
    for (size_t revision = 2; revision <= 5; ++revision) {
      SCOPED_TRACE("revision " + std::to_string(revision));
      const char version = big[revision - 2];
      const FileList before = Published();
      Put("big.dat", BigVersion(version));
      Put("small.dat", PseudoRandomBytes(60000, 3) + std::to_string(revision));
      Put("whole.dat", PseudoRandomBytes(100000, 10 + static_cast<unsigned>(revision)));
      bigMd5.push_back(Md5Hex(BigVersion(version)));
      contents[bigMd5.back()] = BigVersion(version);
      const PublishSummary summary = Publish(history);
      storable.push_back(storableNow());
      const FileList list = Published();
      ASSERT_EQ(list.Revision, static_cast<int32_t>(revision));

      // From each distinct earlier version of big.dat among the last revisions, none from itself.
      std::set<std::pair<std::string, std::string>> expected;
      for (size_t earlier = revision > history ? revision - history : 1; earlier < revision;
           ++earlier)
        if (bigMd5[earlier - 1] != bigMd5.back())
          expected.insert({bigMd5.back(), bigMd5[earlier - 1]});
      ASSERT_EQ(list.Normal[0].Name, "big.dat");
      const uint64_t bigPackage = list.Normal[0].PackageSize;
      std::set<std::pair<std::string, std::string>> listed;
      std::set<std::string> names;
      uint64_t bytes = 0, fromBefore = 0;
      for (const DeltaEntry& delta : list.Deltas) {
        listed.insert({delta.NewMd5, delta.BaseMd5});
        names.insert(DeltaPath(delta).substr(sizeof "deltas/" - 1));
        bytes += delta.Size;
        EXPECT_LT(delta.Size * 2, bigPackage);
        if (delta.BaseMd5 == before.Normal[0].Md5) fromBefore = delta.Size;
      }
      EXPECT_EQ(listed, expected);
      EXPECT_EQ(summary.Deltas, expected.size());
      EXPECT_EQ(summary.DeltaBytes, bytes);
      // Only what the list names stays served.
      EXPECT_EQ(Names(Patch() + "/deltas"), names);
      ExpectDeltasMake(list, contents);

      // A delta served already is taken as it is, not made again.
      const auto deltas = Snapshot(Patch() + "/deltas");
      size_t reused = 0;
      for (const auto& [name, state] : deltas) {
        if (!lastDeltas.count(name)) continue;
        ++reused;
        EXPECT_EQ(state.Modified, lastDeltas.at(name).Modified) << name;
      }
      EXPECT_EQ(summary.DeltasMade, expected.size() - reused);
      if (history == 3 && revision == 3) {
        EXPECT_EQ(reused, 1u);
      }
      lastDeltas = deltas;

      // What a player on the revision before downloads: with the delta from its big.dat, that
      // instead of big.dat's package.
      const bool bigChanged = before.Normal[0].Md5 != bigMd5.back();
      EXPECT_EQ(summary.BehindPackages - summary.BehindWithDeltas,
                fromBefore > 0 ? bigPackage - fromBefore : 0);
      EXPECT_EQ(fromBefore > 0, bigChanged && history > 0);

      // The store, beside the served folder, holds the versions of files of 64 KiB or more that
      // the last revisions list, and nothing else.
      std::set<std::string> kept;
      for (size_t i = storable.size() > history ? storable.size() - history : 0;
           i < storable.size(); ++i)
        kept.insert(storable[i].begin(), storable[i].end());
      EXPECT_EQ(Names(History() + "/versions"), kept);
      EXPECT_EQ(fs::exists(History()), history > 0);
      EXPECT_FALSE(fs::exists(Patch() + "/patch.history"));
    }
  }
}

// A dry run reads the store and tells how many deltas it would make, and changes nothing in the
// served folder or the store; the publish then says what they save.
TEST_F(DeltaTest, ADryRunTellsAndChangesNothingHereOrInTheStore) {
  Put("big.dat", BigVersion('A'));
  Publish(3);
  Put("big.dat", BigVersion('B'));
  const auto served = Snapshot(Patch());
  const auto store = Snapshot(History());
  ASSERT_FALSE(store.empty());

  const ToolRun dry = RunTool(Dir, "build release patch --dry-run");
  EXPECT_EQ(dry.Status, 0) << dry.Err;
  EXPECT_NE(dry.Out.find("deltas: 1 to make or reuse, each listed only if it is smaller than half "
                         "its file's package\ndry run: revision 2 would have 1 files"),
            std::string::npos)
      << dry.Out;
  const ToolRun dryJson = RunTool(Dir, "build release patch --dry-run --json -q");
  EXPECT_NE(dryJson.Out.find("\"deltas\":{\"count\":1,\"made\":null,\"bytes\":null,\"removed\":"
                             "null},\"oneReleaseBehind\":null}"),
            std::string::npos)
      << dryJson.Out;
  ExpectUnchanged(Patch(), served, "the served folder after a dry run");
  ExpectUnchanged(History(), store, "the history store after a dry run");

  // The publish says what the delta saves: 200,000 random bytes pack to about 196 KiB.
  const ToolRun run = RunTool(Dir, "build release patch");
  ASSERT_EQ(run.Status, 0) << run.Err;
  FileList list = Published();
  ASSERT_EQ(list.Deltas.size(), 1u);
  const std::string delta = std::to_string(list.Deltas[0].Size / 1024) + ".";
  EXPECT_NE(run.Out.find("\ndeltas: 1 listed (" + delta + ""), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(" KiB), 1 made afresh; a player one release behind downloads " + delta),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find(" KiB instead of 19"), std::string::npos) << run.Out;

  // Two deltas to the next version; one from the version a player one release behind has.
  Put("big.dat", BigVersion('C'));
  const ToolRun json = RunTool(Dir, "build release patch --json -q");
  ASSERT_EQ(json.Status, 0) << json.Err;
  list = Published();
  ASSERT_EQ(list.Deltas.size(), 2u);
  const auto& fromB =
      list.Deltas[0].BaseMd5 == Md5Hex(BigVersion('B')) ? list.Deltas[0] : list.Deltas[1];
  EXPECT_NE(json.Out.find("\"deltas\":{\"count\":2,\"made\":2,\"bytes\":" +
                          std::to_string(list.Deltas[0].Size + list.Deltas[1].Size) +
                          ",\"removed\":1},\"oneReleaseBehind\":{\"packages\":" +
                          std::to_string(list.Normal[0].PackageSize) +
                          ",\"withDeltas\":" + std::to_string(fromB.Size) + "}}"),
            std::string::npos)
      << json.Out;
}

// A publish that fails once the packages and deltas are in place, before the list, leaves the
// store as it was: one it found, and one it had to start from the served package (and so does
// not leave behind); the next publish completes and lists the delta.
TEST_F(DeltaTest, AFailedPublishLeavesTheStoreAsItWas) {
  for (const bool storeFound : {true, false}) {
    SCOPED_TRACE(storeFound ? "store found" : "store missing");
    fs::remove_all(Release());
    fs::remove_all(Patch());
    fs::remove_all(History());
    Put("big.dat", BigVersion('A'));
    Publish(3);
    if (!storeFound) fs::remove_all(History());
    Put("big.dat", BigVersion('B'));
    const std::string obstacle = Patch() + "/files.lst";
    fs::remove(obstacle);
    fs::create_directory(obstacle);
    const auto served = Snapshot(Patch());
    const auto store = Snapshot(History());
    EXPECT_THROW(Publish(3), EInOutError);
    ExpectUnchanged(Patch(), served, "the served folder");
    ExpectUnchanged(History(), store, "the history store");
    EXPECT_EQ(fs::exists(History()), storeFound);

    fs::remove(obstacle);
    Publish(3);
    const FileList list = Published();
    ASSERT_EQ(list.Deltas.size(), 1u);
    EXPECT_EQ(list.Deltas[0].BaseMd5, Md5Hex(BigVersion('A')));
    ExpectDeltasMake(list, {{Md5Hex(BigVersion('A')), BigVersion('A')},
                            {Md5Hex(BigVersion('B')), BigVersion('B')}});
  }
}

// A store whose record cannot be read is a warning: the deltas come from the served revision's
// versions alone, and the record is written anew, which the next publish reads.
TEST_F(DeltaTest, AnUnreadableRecordIsAWarningAndTheStoreFollowsTheServedRevision) {
  Put("big.dat", BigVersion('A'));
  Publish(3);
  Put("big.dat", BigVersion('B'));
  Publish(3);
  WriteFileBytes(History() + "/revisions", "not a record\n");
  Put("big.dat", BigVersion('C'));
  const PublishSummary summary = Publish(3);
  ASSERT_EQ(summary.Warnings.size(), 1u);
  EXPECT_NE(summary.Warnings[0].find("/patch.history/revisions\" cannot be read (line 1 is not "
                                     "\"glintpost-publish history 1\"): deltas are made from the "
                                     "served revision only, and it is written anew"),
            std::string::npos)
      << summary.Warnings[0];
  const auto pairs = [&] {
    std::set<std::pair<std::string, std::string>> listed;
    for (const DeltaEntry& delta : Published().Deltas) listed.insert({delta.NewMd5, delta.BaseMd5});
    return listed;
  };
  const std::string b = Md5Hex(BigVersion('B')), c = Md5Hex(BigVersion('C')),
                    d = Md5Hex(BigVersion('D'));
  EXPECT_EQ(pairs(), (std::set<std::pair<std::string, std::string>>{{c, b}}));
  EXPECT_EQ(Names(History() + "/versions"), (std::set<std::string>{b, c}));

  Put("big.dat", BigVersion('D'));
  EXPECT_EQ(Publish(3).Warnings, std::vector<std::string>{});
  EXPECT_EQ(pairs(), (std::set<std::pair<std::string, std::string>>{{d, b}, {d, c}}));
}

// verify checks each listed delta: there, of its size and digest, and applied to its base from
// the store beside the folder, the new contents; each damage is a problem and fails it.
TEST_F(DeltaTest, VerifyFindsADamagedDeltaOrBase) {
  Put("big.dat", BigVersion('A'));
  Publish(3);
  Put("big.dat", BigVersion('B'));
  Publish(3);
  const FileList list = Published();
  ASSERT_EQ(list.Deltas.size(), 1u);
  const std::string name = DeltaPath(list.Deltas[0]);
  const std::string delta = Patch() + "/" + name;
  const std::string base = History() + "/versions/" + Md5Hex(BigVersion('A'));
  const std::string deltaBytes = ReadFileBytes(delta), baseBytes = ReadFileBytes(base);
  const std::string size = std::to_string(deltaBytes.size());

  const ToolRun good = RunTool(Dir, "verify patch");
  EXPECT_EQ(good.Status, 0) << good.Err;
  EXPECT_NE(good.Out.find("1 packages checked, 0 problems; 1 deltas checked, 1 of them applied "
                          "to their bases\n"),
            std::string::npos)
      << good.Out;

  std::string flipped = deltaBytes, damagedBase = baseBytes;
  flipped[deltaBytes.size() / 2] ^= 0x20;
  damagedBase[1000] ^= 0x20;
  const struct {
    const char* what;
    std::string delta, base;  // empty delta: none there
    std::string problem;
  } cases[] = {
      {"missing", "", baseBytes, name + ": missing"},
      {"cut", deltaBytes.substr(0, deltaBytes.size() - 1), baseBytes,
       name + ": " + std::to_string(deltaBytes.size() - 1) + " bytes, the list says " + size},
      {"changed", flipped, baseBytes, name + ": its BLAKE2b digest is "},
      {"base damaged", deltaBytes, damagedBase, name + ": it does not make the new contents ("},
  };
  for (const auto& c : cases) {
    fs::remove(delta);
    if (!c.delta.empty()) WriteFileBytes(delta, c.delta);
    WriteFileBytes(base, c.base);
    const ToolRun run = RunTool(Dir, "verify patch -q");
    EXPECT_EQ(run.Status, 1) << c.what;
    EXPECT_EQ(run.Err.rfind("glintpost-publish: " + c.problem, 0), 0u) << c.what << ": " << run.Err;
  }
}

}  // namespace
