// Patching installed files with the list's deltas: reading the list's deltas, and the choice
// between a delta and the package through whole runs against the loopback server.
#include "engine/Patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/DeltaList.h"
#include "engine/Install.h"
#include "engine/Paths.h"
#include "engine/Verification.h"
#include "tests/RunFixture.h"
#include "tests/TestDeltas.h"
#include "tests/TestFiles.h"
#include "util/Misc.h"

namespace {

namespace fs = std::filesystem;
using Events = std::vector<std::string>;

const std::string kNew(32, 'a');
const std::string kBase(32, 'b');
const std::string kBlake(64, 'c');

TEST(DeltaListTest, ALineItCannotReadIsSkipped) {
  const struct {
    const char* what;
    std::string line;
    bool read;
  } cases[] = {
      {"a delta", kNew + "|" + kBase + "|1234|" + kBlake, true},
      {"the largest size", kNew + "|" + kBase + "|2147483647|" + kBlake, true},
      {"empty fields around", "|" + kNew + "||" + kBase + "|1234|" + kBlake + "|", true},
      {"a field too few", kNew + "|" + kBase + "|1234", false},
      {"a field too many", "x|" + kNew + "|" + kBase + "|1234|" + kBlake, false},
      {"a digest in capitals", std::string(32, 'A') + "|" + kBase + "|1234|" + kBlake, false},
      {"a base digest too short", kNew + "|" + kBase.substr(1) + "|1234|" + kBlake, false},
      {"a BLAKE2b too long", kNew + "|" + kBase + "|1234|" + kBlake + "c", false},
      {"a BLAKE2b that is no hex", kNew + "|" + kBase + "|1234|" + std::string(64, 'g'), false},
      {"a size of 0", kNew + "|" + kBase + "|0|" + kBlake, false},
      {"a negative size", kNew + "|" + kBase + "|-5|" + kBlake, false},
      {"a size too large", kNew + "|" + kBase + "|2147483648|" + kBlake, false},
      {"a size that is no number", kNew + "|" + kBase + "|12x|" + kBlake, false},
      {"a size with a sign", kNew + "|" + kBase + "|+12|" + kBlake, false},
      {"a size with a space", kNew + "|" + kBase + "| 12|" + kBlake, false},
      {"a delta to the content it applies to", kNew + "|" + kNew + "|1234|" + kBlake, false},
      {"no section", "FAIL", false},
  };
  for (const auto& c : cases) {
    TStringList section;
    section.Add(c.line);
    const TDeltaList deltas(section);
    const TDelta* found = deltas.Find(kNew, kBase);
    EXPECT_EQ(found != nullptr, c.read) << c.what;
    EXPECT_EQ(deltas.Count(), c.read ? 1u : 0u) << c.what;
  }
}

TEST(DeltaListTest, TheFirstLineOfAPairCountsAndTheOthersStillDo) {
  TStringList section;
  section.Add("not a delta");
  section.Add(kNew + "|" + kBase + "|10|" + kBlake);
  section.Add(kNew + "|" + kBase + "|20|" + kBlake);
  section.Add(kNew + "|" + std::string(32, 'd') + "|30|" + std::string(64, 'e'));
  const TDeltaList deltas(section);
  ASSERT_NE(deltas.Find(kNew, kBase), nullptr);
  EXPECT_EQ(deltas.Find(kNew, kBase)->Size, 10);
  EXPECT_EQ(deltas.Find(kNew, kBase)->Blake2b, kBlake);
  ASSERT_NE(deltas.Find(kNew, std::string(32, 'd')), nullptr);
  EXPECT_EQ(deltas.Find(kNew, std::string(32, 'd'))->Size, 30);
  EXPECT_EQ(deltas.Find(kBase, kNew), nullptr);
  EXPECT_EQ(DeltaName(*deltas.Find(kNew, kBase)), "deltas\\" + kNew + "-" + kBase + ".gpd");
}

// A release of one large file that the installation holds in an older version.
class PatchTest : public RunTest {
 protected:
  PatchTest() {
    Old = PseudoRandomBytes(200000, 11);
    New = Old.substr(0, 150000) + PseudoRandomBytes(50000, 12);
    Other = PseudoRandomBytes(180000, 13);
    Delta = MakeTestDelta(Old, New);
  }

  // Publishes the release with the deltas section's lines, serves the deltas of files, and
  // makes the installation hold content.
  void Prepare(const std::vector<std::string>& deltaLines,
               const std::vector<std::pair<std::string, std::string>>& served,
               const std::string& installed) {
    fs::remove_all(Dir / "srv");
    // The parts folder is emptied, not removed: a run context made once knows it is there.
    for (const fs::directory_entry& entry : fs::directory_iterator(Dir / "inst"))
      if (entry.path().filename() != kPartsFolder) fs::remove_all(entry.path());
    if (fs::exists(fs::path(Dir / "inst") / kPartsFolder))
      for (const fs::directory_entry& entry :
           fs::directory_iterator(fs::path(Dir / "inst") / kPartsFolder))
        fs::remove_all(entry.path());
    Entry = Publish("data\\big.dat", New);
    std::string list = "[settings]\r\nRev|3\r\nModHosts|0\r\n[/settings]\r\n[files_normal]\r\n" +
                       Entry + "\r\n[/files_normal]\r\n[deltas]\r\n";
    for (const std::string& line : deltaLines) list += line + "\r\n";
    PublishList(list + "[/deltas]\r\n");
    fs::create_directories(Dir / "srv/deltas");
    for (const auto& [name, bytes] : served) WriteFileBytes(Served(name), bytes);
    Install("data/big.dat", installed);
    Settings.KnownRevision = -1;
  }

  // What the run asked the server for, but the list: "delta" and "package".
  Events Asked(const ServerRequests& requests) {
    Events asked;
    for (const std::string& line : requests.Since()) {
      if (line.find("/deltas/") != std::string::npos) asked.push_back("delta");
      if (line.find("/data/big.dat.bz2") != std::string::npos) asked.push_back("package");
    }
    return asked;
  }

  std::string PackageSize() { return SplitFields(Entry, "|")[0]; }

  std::string Old, New, Other, Delta, Entry;
};

TEST_F(PatchTest, AnEntryIsPatchedOnlyWithAListedDeltaFromItsInstalledFileElseThePackageComes) {
  Prepare({}, {}, Old);  // the package, whose size a case needs
  const std::string name = DeltaServedName(Old, New);
  const std::string good = DeltaLine(Old, New, Delta);
  std::string damaged = Delta;
  damaged[damaged.size() / 2] ^= 1;
  const std::string wrongResult = MakeTestDelta(Old, Other);
  const std::string ofOther = MakeTestDelta(Other, New);
  // Copies more bytes than the installed file has.
  const std::string longer = Old + PseudoRandomBytes(50000, 14);
  const std::string notFitting = MakeTestDelta(longer, longer);
  const struct {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::string>> served;
    Events asked;
  } cases[] = {
      {"a delta from the installed file", {good}, {{name, Delta}}, {"delta"}},
      {"no delta", {}, {{name, Delta}}, {"package"}},
      {"a delta from another version only",
       {DeltaLine(Other, New, ofOther)},
       {{DeltaServedName(Other, New), ofOther}},
       {"package"}},
      {"an unreadable line", {good + "|x"}, {{name, Delta}}, {"package"}},
      {"a delta no smaller than the package",
       {Md5Hex(New) + "|" + Md5Hex(Old) + "|" + PackageSize() + "|" + Blake2bHex(Delta)},
       {{name, Delta}},
       {"package"}},
      {"a delta whose bytes are not the listed ones",
       {good},
       {{name, damaged}},
       {"delta", "package"}},
      {"a delta cut short", {good}, {{name, Delta.substr(0, 100)}}, {"delta", "package"}},
      {"a delta the server does not have", {good}, {}, {"delta", "package"}},
      {"a listed delta that makes another file",
       {Md5Hex(New) + "|" + Md5Hex(Old) + "|" + std::to_string(wrongResult.size()) + "|" +
        Blake2bHex(wrongResult)},
       {{name, wrongResult}},
       {"delta", "package"}},
      {"a listed delta that does not fit the installed file",
       {Md5Hex(New) + "|" + Md5Hex(Old) + "|" + std::to_string(notFitting.size()) + "|" +
        Blake2bHex(notFitting)},
       {{name, notFitting}},
       {"delta", "package"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(c.lines, c.served, Old);
    const ServerRequests requests(Dir);
    Execute();
    EXPECT_EQ(LastEvents(Window.Take(), 3),
              (Events{"revision 3", "status All the files have been updated", "show"}));
    EXPECT_TRUE(ReadFileBytes(Installed("data/big.dat")) == New);
    EXPECT_EQ(FilesIn(Dir / "inst"), Events{"data/big.dat"});
    EXPECT_EQ(Asked(requests), c.asked);
  }
}

TEST_F(PatchTest, AFileChangedSinceTheVerificationGetsThePackage) {
  // The delta copies the first 150000 bytes of its base: a change there shows in the result.
  std::string edited = Old;
  edited[1000] ^= 1;
  for (const std::string& changed : {Other, edited}) {
    Prepare({DeltaLine(Old, New, Delta)}, {{DeltaServedName(Old, New), Delta}}, Old);
    TStringList section;
    section.Add(Entry);
    Pending = TStringList();
    CheckFiles(Steps, section, Pending);
    Steps.Deltas = TDeltaList(TStringList{{DeltaLine(Old, New, Delta)}});
    WriteFileBytes(Installed("data/big.dat"), changed);
    const ServerRequests requests(Dir);
    EXPECT_EQ(InstallFiles(Steps, Pending), "All the files have been updated");
    EXPECT_TRUE(ReadFileBytes(Installed("data/big.dat")) == New);
    EXPECT_EQ(FilesIn(Dir / "inst"), Events{"data/big.dat"});
    EXPECT_EQ(Asked(requests), (Events{"delta", "package"}));
  }
}

TEST_F(PatchTest, APatchedEntryReportsAsAnExtractedOneAndKeepsItsBackup) {
  Prepare({DeltaLine(Old, New, Delta)}, {{DeltaServedName(Old, New), Delta}}, Old);
  Settings.BackupFlag = 1;
  Execute();
  Events events = Window.Take();
  EXPECT_EQ(LastEvents(events, 3),
            (Events{"revision 3", "status All the files have been updated", "show"}));
  events.erase(std::remove_if(events.begin(), events.end(),
                              [](const std::string& e) { return e.rfind("file ", 0) == 0; }),
               events.end());
  const auto first = std::find(events.begin(), events.end(), "status Downloading data\\big.dat");
  ASSERT_NE(first, events.end());
  EXPECT_EQ(
      Events(first, first + 5),
      (Events{"status Downloading data\\big.dat", "max0 " + std::to_string(Delta.size()),
              "status Extracting data\\big.dat", "max0 " + std::to_string(New.size()), "total 1"}));
  EXPECT_TRUE(ReadFileBytes(Installed("data/big.dat")) == New);
  EXPECT_TRUE(ReadFileBytes(Installed("backup/data/big.dat")) == Old);
  EXPECT_EQ(FilesIn(Dir / "inst"), (Events{"backup/data/big.dat", "data/big.dat"}));
}

TEST_F(PatchTest, APathQueuedTwiceIsPatchedOnce) {
  Prepare({DeltaLine(Old, New, Delta)}, {{DeltaServedName(Old, New), Delta}}, Old);
  TStringList section;
  section.Add(Entry);
  Pending = TStringList();
  CheckFiles(Steps, section, Pending);
  CheckFiles(Steps, section, Pending);
  Steps.Deltas = TDeltaList(TStringList{{DeltaLine(Old, New, Delta)}});
  const std::vector<const TDelta*> chosen = ChooseDeltas(Steps, Pending);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_NE(chosen[0], nullptr);
  EXPECT_EQ(chosen[1], nullptr);
}

}  // namespace
