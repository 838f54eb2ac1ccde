// What build and verify tell when they end: the changes a publish makes (or, with --dry-run,
// would make), and both summaries as JSON.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/TestKeys.h"
#include "tests/publish/PublishFixture.h"

namespace {

// Runs the tool's build and verify commands and compares what they print, as text or JSON, with
// the changes that were really made. SetUp publishes revision 1, and ChangedRelease then alters
// the release in several ways at once and returns the arguments of the next build. A test runs
// these first with --dry-run and then for real, so both runs must tell of the same changes. The
// order matters, since once the real publish is done the same arguments find nothing left to do.
class SummaryTest : public PublishTest {
 protected:
  void SetUp() override {
    Put("Glintpost.exe", "launcher");
    Put("system/dm.exe", "game");
    Put("data/a.dat", "a");
    Put("data/moved.dat", "m");
    BuildOptions options = Options();
    options.Self = "Glintpost.exe";
    options.Critical = {"system/*"};
    options.Hosts = {{"10.0.0.1", "login.example"}};
    Build(options);
  }

  // The release of revision 1 changed in each way a publish tells, and its options.
  std::string ChangedRelease() {
    Put("data/a.dat", "a2");
    Put("docs/Zo\xC3\xAB.txt", "z");
    std::filesystem::remove(Release() + "/system/dm.exe");
    return "build '" + Release() + "' '" + Patch() +
           "' --self Glintpost.exe --critical 'system/*' --critical data/moved.dat"
           " --host 10.0.0.1=login.example --host 10.0.0.2=chat.example";
  }

  // Whether Python's own parser reads json and finds the assertions (Python, with the object
  // as d) true.
  bool PythonFinds(const std::string& json, const std::string& assertions) const {
    // A failed assert ends Python with a nonzero status, which makes the result false, and the
    // object after the comma is shown in its message. The assertions stand inside a single-quoted
    // shell argument, so they may hold no single quote. The encoding is named because Python's
    // default can depend on the locale.
    WriteFileBytes(Dir / "summary.json", json);
    const std::string check =
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1], "
        "encoding=\"utf-8\")); " +
        assertions + "' '" + (Dir / "summary.json") + "'";
    return std::system(check.c_str()) == 0;
  }
};

// Only moved.dat is told as moved: its bytes are the same and only its section of the list
// differs.
const char kChanges[] =
    "revision 1 -> 2\n"
    "added    docs/Zo\xC3\xAB.txt\n"
    "changed  data/a.dat\n"
    "removed  system/dm.exe\n"
    "moved    data/moved.dat to files_critical\n"
    "host +   10.0.0.2 chat.example\n";
const char kNoSystemFile[] = "glintpost-publish: warning: --critical system/* matches no file\n";

TEST_F(SummaryTest, ADryRunTellsWhatThePublishThenDoesAndWritesNothing) {
  const std::string build = ChangedRelease();
  const auto before = Snapshot(Patch());
  ToolRun run = RunTool(Dir, build + " --dry-run");
  EXPECT_EQ(run.Status, 0) << run.Err;
  // Four files were published, one is gone and one is new, so four remain. Only a.dat and the new
  // file need packing, as the moved file keeps its bytes.
  EXPECT_EQ(run.Out, std::string(kChanges) +
                         "dry run: revision 2 would have 4 files, 2 packed afresh; nothing was "
                         "written\n");
  EXPECT_EQ(run.Err, kNoSystemFile);
  ExpectUnchanged(Patch(), before, "a dry run");

  run = RunTool(Dir, build);
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The removed package is that of dm.exe. A dry run deletes nothing, so its closing line has no
  // such count.
  EXPECT_EQ(run.Out,
            std::string(kChanges) + "revision 2: 4 files, 2 packed afresh, 1 packages removed\n");
  EXPECT_EQ(Published().Revision, 2);

  // The publish just made matches these arguments, so a dry run now finds no change and names
  // revision 2, not 3.
  run = RunTool(Dir, build + " --dry-run");
  EXPECT_EQ(run.Out, "nothing changed: revision 2 stays published (--rev N publishes it anew)\n");
  EXPECT_EQ(RunTool(Dir, build + " --quiet").Out, "");

  // Into a folder that does not exist yet: it is not made.
  const std::string fresh = Dir / "fresh";
  run = RunTool(Dir, "build '" + Release() + "' '" + fresh + "' --dry-run");
  EXPECT_EQ(run.Status, 0) << run.Err;
  // With no list to compare to, the old revision reads none, numbering starts at 1 and each file
  // counts as added. Only the start of the output is compared.
  EXPECT_EQ(run.Out.rfind("revision none -> 1\nadded    Glintpost.exe\n", 0), 0u) << run.Out;
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

// A dry run refuses what the publish would refuse, with its exit status, and writes nothing.
TEST_F(SummaryTest, ADryRunRefusesWhatThePublishWould) {
  const auto before = Snapshot(Patch());
  // The first row leaves out the published host, which is a refusal with status 1. The second
  // keeps the host but asks for revision 0 after 1, which is a usage error with status 2.
  const struct {
    const char* arguments;
    int status;
    const char* err;  // a part of it
  } cases[] = {
      {" --dry-run --self Glintpost.exe", 1, "10.0.0.1 login.example would go"},
      {" --dry-run --self Glintpost.exe --host 10.0.0.1=login.example --rev 0", 2,
       "--rev 0 is lower than the published revision 1"},
  };
  for (const auto& c : cases) {
    Put("data/a.dat", "a3");
    const ToolRun run = RunTool(Dir, "build '" + Release() + "' '" + Patch() + "'" + c.arguments);
    EXPECT_EQ(run.Status, c.status) << c.arguments;
    EXPECT_NE(run.Err.find(c.err), std::string::npos) << c.arguments << ": " << run.Err;
    // A refused dry run prints no change list either, so a script cannot take its output for a
    // plan.
    EXPECT_EQ(run.Out, "") << c.arguments;
    ExpectUnchanged(Patch(), before, c.arguments);
  }
}

TEST_F(SummaryTest, JsonTellsScriptsTheSame) {
  const std::string build = ChangedRelease() + " --json";
  // JSON is printed even with --quiet, which silences the text summary.
  ToolRun run = RunTool(Dir, build + " --dry-run --quiet");
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The exact text is compared, so the order of the keys counts too. The name in docs stays raw
  // UTF-8, and the warning moves into the object. The removed count is 0 because a dry run deletes
  // no package, though dm.exe is listed among the removed files.
  EXPECT_EQ(run.Out,
            "{\"dryRun\":true,\"unchanged\":false,\"files\":4,\"packed\":2,\"removed\":0,"
            "\"warnings\":[\"--critical system/* matches no file\"],"
            "\"changes\":{\"revision\":{\"old\":1,\"new\":2},"
            "\"added\":[\"docs/Zo\xC3\xAB.txt\"],\"changed\":[\"data/a.dat\"],"
            "\"removed\":[\"system/dm.exe\"],"
            "\"moved\":[{\"name\":\"data/moved.dat\",\"to\":\"files_critical\"}],"
            "\"self\":{\"old\":\"Glintpost.exe\",\"new\":\"Glintpost.exe\",\"changed\":false},"
            "\"hosts\":{\"added\":[{\"address\":\"10.0.0.2\",\"name\":\"chat.example\"}],"
            "\"removed\":[]},\"modHosts\":{\"old\":true,\"new\":true}},"
            "\"deltas\":{\"count\":0,\"made\":null,\"bytes\":null,\"removed\":null},"
            "\"oneReleaseBehind\":null}\n");
  // This run really publishes, so removed is now 1. Python turns its own escape into the same
  // letter that the tool wrote as UTF-8.
  run = RunTool(Dir, build);
  EXPECT_TRUE(PythonFinds(run.Out,
                          "assert not d[\"dryRun\"] and d[\"removed\"] == 1, d; "
                          "assert d[\"changes\"][\"added\"] == [\"docs/Zo\\u00eb.txt\"], d"))
      << run.Out;
  // The same arguments again: unchanged is true, and the old and the new revision are both 2.
  run = RunTool(Dir, build);
  EXPECT_TRUE(PythonFinds(run.Out,
                          "assert d[\"unchanged\"] and d[\"changes\"][\"revision\"] == "
                          "{\"old\": 2, \"new\": 2}, d"))
      << run.Out;

  // verify: a package that fails, a stray file, and a good signature.
  BuildOptions signedRelease = Options();
  // Self, critical files and hosts repeat what is published, so that this build brings in the
  // signature and not a refusal over a dropped host.
  signedRelease.Self = "Glintpost.exe";
  signedRelease.Critical = {"data/moved.dat"};
  signedRelease.Hosts = {{"10.0.0.1", "login.example"}, {"10.0.0.2", "chat.example"}};
  signedRelease.SecretKey = TestKeyFile("list.key");
  signedRelease.Revision = 3;  // the unsigned list's revision cannot be trusted
  Build(signedRelease);
  // One emptied package gives two problems, both under the file's name, while the package count
  // stays 4.
  WriteFileBytes(Patch() + "/data/a.dat.bz2", "");
  WriteFileBytes(Patch() + "/stray.bz2", "");
  const std::string verify =
      "verify '" + PatchUrl() + "' --json --key '" + TestKeyFile("list.pub") + "'";
  // Over HTTP the folder cannot be listed, so stray.bz2 goes unnoticed and unlisted is empty. The
  // bad package alone sets the status to 1.
  run = RunTool(Dir, verify);
  EXPECT_EQ(run.Status, 1);
  // The key file opens with "untrusted comment: " (19 characters) and "minisign public key " (20),
  // so the 16 hex digits of the key's id start at 39.
  const std::string keyId = ReadFileBytes(TestKeyFile("list.pub")).substr(39, 16);
  EXPECT_TRUE(PythonFinds(run.Out,
                          "assert d[\"packages\"] == 4 and len(d[\"problems\"]) == 2, d; "
                          "assert all(p.startswith(\"data/a.dat: \") for p in d[\"problems\"]), d; "
                          "assert d[\"unlisted\"] == [], d; "
                          "assert d[\"signature\"] == {\"keyId\": \"" +
                              keyId + "\", \"revision\": 3}, d"))
      << run.Out;
  // Read as a local folder, the same publish does show the stray package. Without --key no
  // signature is checked, so that field is null.
  run = RunTool(Dir, "verify '" + Patch() + "' --json --quiet");
  EXPECT_TRUE(PythonFinds(run.Out,
                          "assert d[\"signature\"] is None, d; "
                          "assert d[\"unlisted\"] == [\"stray.bz2: not named by the list: a "
                          "stray package (or one kept by --keep-old)\"], d"))
      << run.Out;
}

}  // namespace
