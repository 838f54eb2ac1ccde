// Self-update and whole update runs, natively against the loopback server.
#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include "tests/FileSizeLimit.h"
#endif

#include "engine/GetFilesThr.h"
#include "engine/ListSignature.h"
#include "engine/Paths.h"
#include "engine/SelfUpdate.h"
#include "platform/files.h"
#include "tests/FailingSystem.h"
#include "tests/RunFixture.h"
#include "tests/TestFiles.h"
#include "tests/TestKeys.h"
#include "tests/WorkerFixture.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

namespace {

namespace fs = std::filesystem;
using Events = std::vector<std::string>;

// The program is not replaced while it runs. The new version is only laid beside it as ".New", and
// the swap is left to the script, which is why the program's file still holds version A at the
// end.
TEST_F(RunTest, SelfUpdateWritesTheScriptForTheNewVersion) {
  WriteFileBytes(Installed("unit-stub.exe"), "version A");
  CheckSelfUpdate(Steps, Publish("unit-stub.exe", "version B"));
  EXPECT_EQ(ReadFileBytes(Installed("unit-stub.exe")), "version A");
  EXPECT_EQ(ReadFileBytes(Installed("unit-stub.exe.New")), "version B");
  EXPECT_FALSE(fs::exists(Installed("unit-stub.exe.bz2")));
  // The order of the script's lines matters. Windows does not delete the file of a running
  // program, so taskkill comes first and three pings, about two seconds, give the process time to
  // end. The old file must go before the rename can take its name. The script deletes itself last,
  // because cmd.exe reads a batch file while running it.
  EXPECT_EQ(ReadFileBytes(Installed("Update.bat")),
            "@echo off\r\ntaskkill /IM unit-stub.exe /F\r\nping 127.0.0.1 -n 3 > nul\r\n"
            "del \"files.lst\"\r\ndel \"unit-stub.exe\"\r\n"
            "rename unit-stub.exe.New unit-stub.exe\r\nstart unit-stub.exe\r\ndel "
            "\"Update.bat\"\r\n");
  EXPECT_EQ(System.StartedScripts(), std::vector<std::string>{Steps.BaseDir + "Update.bat"});
  // A successful self-update may move the gauges but shows no status text; rfind with position 0
  // tests whether the event begins with "status".
  for (const std::string& e : Window.Take()) EXPECT_NE(e.rfind("status", 0), 0u) << e;
}

// No "x.exe.New" exists here, and the script must then hold no del or rename for the program, or
// the restart would find nothing to start.
TEST_F(RunTest, TheScriptWithoutANewFileOnlyRestarts) {
  WriteUpdateScript(System, "x.exe");
  EXPECT_EQ(ReadFileBytes(Installed("Update.bat")),
            "@echo off\r\ntaskkill /IM x.exe /F\r\nping 127.0.0.1 -n 3 > nul\r\nstart x.exe\r\n"
            "del \"Update.bat\"\r\n");
}

TEST_F(RunTest, AScriptThatCannotBeWrittenOrStartedIsRemoved) {
  WriteFileBytes(Installed("launcher.exe"), "version A");
  const std::string entry = Publish("launcher.exe", "version B");
  // The third write is the script's: the package's download and its extraction come first.
  for (const auto& [n, kind] : {std::pair{3L, TCall::Write}, std::pair{1L, TCall::RunProgram}}) {
    // The nth call of the given kind fails. Both rounds start from the same folder, since the
    // first must leave launcher.exe alone in it.
    System.FailCall(n, kind);
    CheckSelfUpdate(Steps, entry);
    // Makes sure that the planned call was the one that failed; otherwise the checks below could
    // pass for another reason.
    EXPECT_EQ(System.Failed().rfind(CallName(kind), 0), 0u) << System.Failed();
    EXPECT_EQ(LastEvents(Window.Take(), 1), Events{"status Update Failed"}) << CallName(kind);
    // By the time of either failure the new version has been extracted, so this also shows that
    // "launcher.exe.New" is removed and not just the script.
    EXPECT_EQ(FilesIn(Dir / "inst"), std::vector<std::string>{"launcher.exe"}) << CallName(kind);
    EXPECT_EQ(System.StartedScripts(), std::vector<std::string>{}) << CallName(kind);
  }
}

TEST_F(RunTest, SelfUpdateLeavesAnUpToDateProgramAlone) {
  WriteFileBytes(Installed("launcher.exe"), "version A");
  const std::string entry = Publish("launcher.exe", "version A");
  // Without its package on the server a needless download could not go unnoticed: it would leave
  // events in the window.
  fs::remove(Served("launcher.exe.bz2"));
  CheckSelfUpdate(Steps, entry);
  EXPECT_EQ(Window.Take(), Events{});
  EXPECT_FALSE(fs::exists(Installed("Update.bat")));
}

TEST_F(RunTest, SelfUpdateFailuresNeverTouchTheProgram) {
  WriteFileBytes(Installed("launcher.exe"), "version A");
  std::string capitals = Publish("launcher.exe", "version B");
  for (char& c : capitals)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  const std::string page = Publish("page.exe", "x");
  // Text in place of a bzip2 package, as from a server that sends an error page with a success
  // status.
  WriteFileBytes(Served("page.exe.bz2"), "<html>error</html>");
  for (const std::string& entry : {capitals, page}) {
    CheckSelfUpdate(Steps, entry);
    EXPECT_EQ(LastEvents(Window.Take(), 1), Events{"status Update Failed"}) << entry;
  }
  for (const char* name : {"..\\x.exe", "sub\\x.exe", "*", "a b.exe", "a&b.exe", "%x%.exe"}) {
    CheckSelfUpdate(Steps, std::string(name) + "|" + Md5Hex("x") + "|10");
    // These names are refused before any download, so the whole list of events is compared here
    // and not just its end.
    EXPECT_EQ(Window.Take(), Events{"status Update Failed"}) << name;
  }
  EXPECT_EQ(ReadFileBytes(Installed("launcher.exe")), "version A");
  EXPECT_EQ(FilesIn(Dir / "inst"), std::vector<std::string>{"launcher.exe"});

  Settings.BaseUrl = "http://127.0.0.1:1/";  // the download cannot connect: nothing is shown
  CheckSelfUpdate(Steps, Publish("launcher.exe", "version B"));
  // An unreachable server is no failed self-update: the gauge goes back to 0 and no "Update
  // Failed" appears, unlike for a bad package.
  EXPECT_EQ(Window.Take(), Events{"file 0"});
  // Malformed entries raise to the caller instead of setting a status: a missing size field gives
  // EStringListError, a size that is no number EConvertError.
  EXPECT_THROW(CheckSelfUpdate(Steps, "launcher.exe|" + Md5Hex("y")), EStringListError);
  EXPECT_THROW(CheckSelfUpdate(Steps, "launcher.exe|" + Md5Hex("y") + "|big"), EConvertError);
}

// The missing a.dat is a critical file and b.dat a normal one that is already up to date, so one
// run shows both sections being checked but only one file being fetched.
TEST_F(RunTest, AStartUpRunHandsOverEveryStepInOrder) {
  WriteFileBytes(Installed("b.dat"), "b");
  const std::string a = Publish("a.dat", "a");
  const std::string b = Publish("b.dat", "b");
  const std::string list = PublishList(
      "[settings]\r\nRev|5\r\nModHosts|0\r\n[/settings]\r\n"
      "[files_critical]\r\n" +
      a +
      "\r\n[/files_critical]\r\n"
      "[files_normal]\r\n" +
      b + "\r\n[/files_normal]\r\n");
  // SplitFields hands back the last field first: an entry reads name, hash, size, and index 0 is
  // the size.
  const std::string size = SplitFields(a, "|")[0];
  Settings.BaseUrl.pop_back();  // one "/" is put back
  Execute();
  // The order is the point. The critical section is checked before the normal one, and both checks
  // end before the first download. The revision is handed over only after the install has
  // succeeded, and the buttons hidden at the start come back last.
  EXPECT_EQ(Window.Take(), (Events{"hide",
                                   "status Downloading updates list",
                                   "file " + list,
                                   "file " + list,
                                   "file 0",
                                   "status ",
                                   "max0 " + list,
                                   "file " + list,
                                   "file 0",
                                   "status Checking files",
                                   "max1 0",
                                   "total 0",
                                   "status Checking a.dat",
                                   "total 0",
                                   "status ",
                                   "status Checking files",
                                   "max1 0",
                                   "total 0",
                                   "status Checking b.dat",
                                   "total 0",
                                   "status ",
                                   "max1 0",
                                   "status Downloading a.dat",
                                   "max0 " + size,
                                   "file " + size,
                                   "file " + size,
                                   "file 0",
                                   "status Extracting a.dat",
                                   "max0 " + size,
                                   "file " + size,
                                   "file 0",
                                   "total 1",
                                   "total 0",
                                   "revision 5",
                                   "status All the files have been updated",
                                   "show"}));
  EXPECT_EQ(Settings.KnownRevision, 5);
  EXPECT_EQ(ReadFileBytes(Installed("a.dat")), "a");
  EXPECT_EQ(FilesIn(Dir / "inst"), (std::vector<std::string>{"a.dat", "b.dat"}))
      << "files.lst is gone";
}

TEST_F(RunTest, RevisionsDecideWhatIsVerified) {
  const std::string b = Publish("b.dat", "b");
  PublishList("[settings]\r\nRev|5\r\nModHosts|2\r\n[/settings]\r\n[files_normal]\r\n" + b +
              "\r\n[/files_normal]\r\n");
  // The list's revision is 5. A known revision of 5 or 7 is not older, so nothing is verified
  // unless a full check is asked for. That check installs the file but leaves 7 in place: the
  // stored revision is not lowered. With -1 the list is newer, so the file comes and 5 is stored.
  const struct {
    int32_t known;
    bool fullCheck;
    bool installed;
    int32_t after;
  } cases[] = {
      {5, false, false, 5}, {7, false, false, 7}, {7, true, true, 7}, {-1, false, true, 5}};
  for (const auto& c : cases) {
    // With the file gone before each run, its presence afterwards tells whether the run verified
    // the list.
    fs::remove(Installed("b.dat"));
    Settings.KnownRevision = c.known;
    Settings.FullCheck = c.fullCheck;
    Execute();
    EXPECT_EQ(fs::exists(Installed("b.dat")), c.installed) << c.known << c.fullCheck;
    EXPECT_EQ(Settings.KnownRevision, c.after) << c.known << c.fullCheck;
    const Events events = Window.Take();
    EXPECT_EQ(LastEvents(events, 2),
              (Events{c.installed ? "status All the files have been updated" : "status ", "show"}));
    // The condition counts as 1 or 0. Only the row that goes from -1 to 5 expects the event once;
    // the row that knew 5 from the start expects none, as nothing changes.
    EXPECT_EQ(std::count(events.begin(), events.end(), "revision 5"), c.after == 5 && c.known != 5);
  }
}

TEST_F(RunTest, AFailedInstallIsRepairedByTheNextRun) {
  const std::string a = Publish("a.dat", "new a");
  PublishList("[settings]\r\nRev|5\r\nModHosts|0\r\n[/settings]\r\n[files_normal]\r\n" + a +
              "\r\n[/files_normal]\r\n");
  const std::string package = ReadFileBytes(Served("a.dat.bz2"));
  // The entry keeps the size and hash of the whole package, so the half that is served cannot pass
  // for it.
  WriteFileBytes(Served("a.dat.bz2"), package.substr(0, package.size() / 2));  // a reset body
  Settings.KnownRevision = 4;
  Execute();
  Events events = Window.Take();
  EXPECT_EQ(LastEvents(events, 2), (Events{"status Update Failed", "show"}));
  EXPECT_EQ(std::count(events.begin(), events.end(), "revision 5"), 0);
  // This makes the repair possible. Had 5 been stored, the next run would take the installation
  // for current and skip the check, and a.dat would stay missing.
  EXPECT_EQ(Settings.KnownRevision, 4);

  WriteFileBytes(Served("a.dat.bz2"), package);
  Execute();
  events = Window.Take();
  EXPECT_EQ(LastEvents(events, 3),
            (Events{"revision 5", "status All the files have been updated", "show"}));
  EXPECT_EQ(ReadFileBytes(Installed("a.dat")), "new a");
}

#ifndef _WIN32
TEST_F(RunTest, ADiskThatFillsPartWayEndsTheRunAndLeavesNothingButThePartOfItsDownload) {
  // A file size limit stands in for a disk that fills in the middle of a large package, or in
  // the middle of the extracted file of a small package. What was downloaded stays for the next
  // run to go on with, and that run leaves nothing.
  const std::string repeated = PseudoRandomBytes(30000, 7);
  // Random bytes hardly compress, so the first package itself exceeds the limit of 100000 bytes
  // and its download is cut. The second content repeats 30000 bytes five times: its package stays
  // below the limit, but the extracted 150000 bytes do not fit.
  const std::string contents[] = {PseudoRandomBytes(300000, 6),
                                  repeated + repeated + repeated + repeated + repeated};
  for (const std::string& content : contents) {
    const std::string big = Publish("data\\big.dat", content);
    PublishList("[settings]\r\nRev|5\r\nModHosts|0\r\n[/settings]\r\n[files_normal]\r\n" + big +
                "\r\n[/files_normal]\r\n");
    Install("data/big.dat", "old");
    // The round before ended with revision 5 stored, and with that the run would skip the check.
    Settings.KnownRevision = -1;
    {
      // The limit lasts only as long as this block, so the second Execute can write freely.
      const FileSizeLimit limit(100000);
      Execute();
    }
    EXPECT_EQ(LastEvents(Window.Take(), 2), (Events{"status Update Failed", "show"}));
    EXPECT_EQ(ReadFileBytes(Installed("data/big.dat")), "old");
    for (const std::string& left : FilesIn(Dir / "inst"))
      EXPECT_TRUE(left == "data/big.dat" || left.rfind(std::string(kPartsFolder) + "/", 0) == 0)
          << left;
    EXPECT_EQ(Settings.KnownRevision, -1);

    Execute();  // with room again
    EXPECT_EQ(LastEvents(Window.Take(), 2),
              (Events{"status All the files have been updated", "show"}));
    // Compared inside EXPECT_TRUE so that a failure does not print hundreds of kilobytes.
    EXPECT_TRUE(ReadFileBytes(Installed("data/big.dat")) == content);
    EXPECT_EQ(FilesIn(Dir / "inst"), std::vector<std::string>{"data/big.dat"});
  }
}
#endif

#ifndef _WIN32
// Natively only: a quarter of a GiB handed to the window 1024 bytes at a time, twice (a refused
// list is fetched once more), takes minutes under Wine.
TEST_F(RunTest, ASignedListPackageIsReadNoFurtherThanItsCap) {
  const std::string list = "[settings]\r\nRev|5\r\nModHosts|0\r\n[/settings]\r\n";
  const std::string package = Compress(list);
  WriteFileBytes(Served("files.lst.bz2"), package);
  // The signature belongs to the package without the added zeros, so what the server sends cannot
  // match it.
  WriteFileBytes(Served("files.lst.bz2.minisig"),
                 TestSignature("list", package, ListTrustedComment(5, 1800000000)));
  // The list, then more zeros than the cap allows.
  WriteFileBytes(Served("files.lst.bz2.fault"), "longer " + std::to_string(kLargestSignedList));
  Settings.ListKey = TestPublicKey("list");
  Execute();
  const Events events = Window.Take();
  EXPECT_EQ(LastEvents(events, 2), (Events{"status Update Failed", "show"}));
  int64_t most = 0;
  for (const std::string& e : events)
    if (e.rfind("file ", 0) == 0) most = std::max<int64_t>(most, std::stoll(e.substr(5)));
  // The reading ends one byte past the cap. That byte is enough to tell a package that is too
  // large from one of exactly the allowed size.
  EXPECT_EQ(most, kLargestSignedList + 1);
  EXPECT_EQ(Settings.KnownRevision, -1);
  EXPECT_EQ(FilesIn(Dir / "inst"), std::vector<std::string>{});
}
#endif

TEST_F(RunTest, RunsThatEndInFailure) {
  const struct {
    const char* what;
    std::string list;  // empty: no list on the server (an error page comes instead)
  } cases[] = {
      {"no list", ""},
      {"no Rev", "[settings]\r\nModHosts|0\r\n[/settings]\r\n"},
      {"no ModHosts", "[settings]\r\nRev|3\r\n[/settings]\r\n"},
      {"Rev not a number", "[settings]\r\nRev|three\r\nModHosts|0\r\n[/settings]\r\n"},
      {"empty list", "\x1a"},
  };
  for (const auto& c : cases) {
    fs::remove(Served("files.lst.bz2"));
    // An empty text in the table stands for a missing list, so the row for a list without content
    // needs at least one character.
    if (!c.list.empty()) PublishList(c.list);
    Settings.KnownRevision = 1;
    Execute();
    const Events events = Window.Take();
    EXPECT_EQ(LastEvents(events, 2), (Events{"status Update Failed", "show"})) << c.what;
    EXPECT_EQ(Settings.KnownRevision, 1) << c.what;
  }

  // A list package cut inside a later block of its stream would extract to a list missing its
  // tail: its revision must not be stored and its entries not acted on.
  std::string text = "[settings]\r\nRev|4\r\nModHosts|0\r\n[/settings]\r\n[files_normal]\r\n";
  for (int i = 0; i < 5000; ++i)
    text += "data\\f" + std::to_string(i) + ".dat|" + Md5Hex(std::to_string(i)) + "|100\r\n";
  text += "[/files_normal]\r\n";
  const std::string package = Compress(text, 1);  // blocks of 100 kB
  // Three quarters of the package must hold at least one complete block, which extracts without an
  // error. With more than 250000 bytes of text in blocks of 100 kB there are at least three, so
  // the cut falls behind the first.
  ASSERT_GT(text.size(), 250000u);
  WriteFileBytes(Served("files.lst.bz2"), package.substr(0, package.size() * 3 / 4));
  Execute();
  Events events = Window.Take();
  EXPECT_EQ(LastEvents(events, 2), (Events{"status Update Failed", "show"}));
  // No entry may be looked at, not even those from the part of the list that did arrive intact.
  for (const std::string& e : events) EXPECT_EQ(e.find("Checking"), std::string::npos) << e;
  EXPECT_EQ(Settings.KnownRevision, 1);
  EXPECT_EQ(FilesIn(Dir / "inst"), std::vector<std::string>{});

  WriteFileBytes(Installed("files.lst"), "left by an earlier run");
  Settings.BaseUrl = "http://127.0.0.1:1/";
  Execute();
  EXPECT_EQ(Window.Take(), (Events{"hide", "status Downloading updates list", "file 0",
                                   "status Update Failed", "show"}));
  // The old list is removed although no new one came, so it can't be taken for the current list.
  EXPECT_FALSE(fs::exists(Installed("files.lst")));
}

}  // namespace

namespace {

// The known revision equals the list's, so only the full check makes this run look at a.dat. The
// backup folder is emptied before the replaced file goes into it, so it holds the files of one run
// and "stale" disappears.
TEST_F(RunTest, AFullCheckWithBackupsStartsAFreshBackupFolder) {
  WriteFileBytes(Installed("a.dat"), "old a");
  fs::create_directories(Installed("backup/stale"));
  WriteFileBytes(Installed("backup/stale/x"), "from an earlier run");
  PublishList("[settings]\r\nRev|5\r\nModHosts|0\r\n[/settings]\r\n[files_normal]\r\n" +
              Publish("a.dat", "new a") + "\r\n[/files_normal]\r\n");
  Settings.KnownRevision = 5;
  Settings.FullCheck = true;
  Settings.BackupFlag = 1;
  Execute();
  EXPECT_EQ(ReadFileBytes(Installed("a.dat")), "new a");
  EXPECT_EQ(ReadFileBytes(Installed("backup/a.dat")), "old a");
  EXPECT_FALSE(fs::exists(Installed("backup/stale")));

  Settings.BackupFlag = 0;  // without backups the folder is never touched
  // The file must differ again, or the second run would replace nothing and prove nothing. If it
  // made a backup, backup/a.dat would then hold "changed" instead of "old a".
  WriteFileBytes(Installed("a.dat"), "changed");
  Execute();
  EXPECT_EQ(ReadFileBytes(Installed("backup/a.dat")), "old a");
}

}  // namespace
