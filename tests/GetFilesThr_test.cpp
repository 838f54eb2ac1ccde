#include "engine/GetFilesThr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#ifdef _WIN32
#include <windows.h>
#endif

#include "engine/BZip2.h"
#include "engine/Download.h"
#include "engine/Extraction.h"
#include "engine/Install.h"
#include "engine/Parts.h"
#include "engine/Paths.h"
#include "engine/Verification.h"
#include "tests/FailingSystem.h"
#include "tests/TestFiles.h"
#include "tests/WorkerFixture.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

namespace {

using Events = std::vector<std::string>;

constexpr int64_t kAnySize = int64_t{1} << 40;  // more than any body of these tests

class WorkerTest : public WorkerFixture {};

TEST_F(WorkerTest, DownloadHandsOverTheBytesReceivedAfterEveryChunkThenZero) {
  const std::string body = PseudoRandomBytes(2500, 1);
  WriteFileBytes(Served("f"), body);
  WriteFileBytes(Served("empty"), "");
  EXPECT_TRUE(DownloadFile(Steps, Settings.BaseUrl + "f", Installed("f"), true, kAnySize));
  EXPECT_TRUE(ReadFileBytes(Installed("f")) == body);
  EXPECT_EQ(Window.Take(), (Events{"file 1024", "file 2048", "file 2500", "file 2500", "file 0"}));
  EXPECT_EQ(Window.FileGauge.Progress(), 0);
  EXPECT_TRUE(DownloadFile(Steps, Settings.BaseUrl + "empty", Installed("empty"), true, kAnySize));
  EXPECT_EQ(Window.Take(), (Events{"file 0", "file 0"}));
  EXPECT_EQ(ReadFileBytes(Installed("empty")), "");
  EXPECT_TRUE(DownloadFile(Steps, Settings.BaseUrl + "f", Installed("quiet"), false, kAnySize));
  EXPECT_EQ(Window.Take(), (Events{"file 0"}));
}

TEST_F(WorkerTest, DownloadStoresAnErrorPage) {
  EXPECT_TRUE(DownloadFile(Steps, Settings.BaseUrl + "missing", Installed("page"), true, kAnySize));
  EXPECT_NE(ReadFileBytes(Installed("page")).find("404"), std::string::npos);
}

TEST_F(WorkerTest, DownloadOfAUrlThatCannotBeOpenedTouchesNothing) {
  WriteFileBytes(Installed("f"), "kept");
  EXPECT_FALSE(DownloadFile(Steps, "http://127.0.0.1:1/f", Installed("f"), true, kAnySize));
  EXPECT_EQ(ReadFileBytes(Installed("f")), "kept");
  EXPECT_EQ(Window.Take(), (Events{"file 0"}));
}

TEST_F(WorkerTest, ABodyLongerThanTheLargestEndsOneByteAfterIt) {
  const std::string body = PseudoRandomBytes(5000, 3);
  WriteFileBytes(Served("f"), body);
  const std::string base = TestServerUrl() + "_longer/";
  const std::string path = Dir.Name() + "/srv/f";
  const struct {
    std::string url;
    int64_t largest;
    std::string expected;
  } cases[] = {
      {Settings.BaseUrl + "f", 5000, body},
      {Settings.BaseUrl + "f", 4999, body.substr(0, 5000)},
      {Settings.BaseUrl + "f", 0, body.substr(0, 1)},
      {base + "1/" + path, 5000, body + std::string(1, '\0')},
      {base + "1000/" + path, 5000, body + std::string(1, '\0')},
      // 64 MiB more, in which the client hangs up: a server that never ends the body is read no
      // further.
      {base + "67108864/" + path, 5000, body + std::string(1, '\0')},
      {base + "67108864/" + path, 70000, body + std::string(65001, '\0')},
      {base + "67108864/" + path, -1, body.substr(0, 1)},
  };
  for (const auto& c : cases) {
    const std::string what = c.url + " up to " + std::to_string(c.largest);
    EXPECT_TRUE(DownloadFile(Steps, c.url, Installed("f"), true, c.largest)) << what;
    const std::string written = ReadFileBytes(Installed("f"));
    EXPECT_EQ(written.size(), c.expected.size()) << what;
    EXPECT_TRUE(written == c.expected) << what;
    const Events events = Window.Take();
    ASSERT_GE(events.size(), 2u) << what;
    EXPECT_EQ(events[events.size() - 2], "file " + std::to_string(c.expected.size())) << what;
    std::filesystem::remove(Installed("f"));
  }
}

TEST_F(WorkerTest, APackageLongerThanListedFailsItsEntryAsACutOneDoes) {
  // Each package is fetched ahead while the pass works on those before it.
  const struct {
    const char* path;
    const char* fault;  // none: the package as listed
    bool installed;
  } cases[] = {
      {"equal.dat", nullptr, true},
      {"one_more.dat", "longer 1", false},
      {"much_more.dat", "longer 67108864", false},
      {"cut.dat", "cut 1000", false},
      {"after.dat", nullptr, true},
  };
  std::map<std::string, int64_t> listed;
  for (const auto& c : cases) {
    Install(c.path, "old");
    Pending.Add(Publish(c.path, PseudoRandomBytes(100000, 4) + c.path));
    listed[c.path] =
        static_cast<int64_t>(ReadFileBytes(Served(c.path + std::string(".bz2"))).size());
    if (c.fault) WriteFileBytes(Served(c.path + std::string(".bz2.fault")), c.fault);
  }
  Status = InstallFiles(Steps, Pending);
  EXPECT_EQ(Status, "Update Failed");
  // The bytes each download wrote, as the file gauge counted them.
  std::map<std::string, int64_t> written;
  std::string downloading;
  for (const std::string& e : Window.Take()) {
    if (e.rfind("status ", 0) == 0) downloading.clear();
    if (e.rfind("status Downloading ", 0) == 0) downloading = e.substr(19);
    if (!downloading.empty() && e.rfind("file ", 0) == 0)
      written[downloading] = std::max<int64_t>(written[downloading], std::stoll(e.substr(5)));
  }
  for (const auto& c : cases) {
    const std::string expected = c.installed ? PseudoRandomBytes(100000, 4) + c.path : "old";
    EXPECT_TRUE(ReadFileBytes(Installed(c.path)) == expected) << c.path;
    EXPECT_LE(written[c.path], listed[c.path] + 1) << c.path;
    EXPECT_GE(written[c.path],
              c.fault && std::string(c.fault) == "cut 1000" ? 1000 : listed[c.path])
        << c.path;
  }
  std::vector<std::string> names;
  for (const auto& c : cases) names.push_back(c.path);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(FilesOutsideParts(Dir / "inst"), names);
}

TEST_F(WorkerTest, DownloadIntoAFolderThatDoesNotExistRaises) {
  WriteFileBytes(Served("f"), "x");
  EXPECT_THROW(DownloadFile(Steps, Settings.BaseUrl + "f", Installed("no/f"), true, kAnySize),
               EInOutError);
}

TEST_F(WorkerTest, ExtractionShowsThePackageReadAndDeletesIt) {
  const std::string content = PseudoRandomBytes(150000, 2);
  const std::string package = Compress(content);
  ASSERT_GT(package.size(), 131072u);
  WriteFileBytes(Installed("f.bz2"), package);
  ExtractPackage(Steps, Installed("f.bz2"), Installed("f"));
  EXPECT_TRUE(ReadFileBytes(Installed("f")) == content);
  EXPECT_FALSE(std::filesystem::exists(Installed("f.bz2")));
  const std::string size = std::to_string(package.size());
  Events events = Window.Take();
  events.erase(std::unique(events.begin(), events.end()), events.end());
  EXPECT_EQ(events,
            (Events{"max0 " + size, "file 65536", "file 131072", "file " + size, "file 0"}));
}

TEST_F(WorkerTest, ExtractionFailures) {
  WriteFileBytes(Installed("page.bz2"), "<html>gone</html>");
  try {
    ExtractPackage(Steps, Installed("page.bz2"), Installed("page"));
    FAIL() << "no error";
  } catch (const EBZCompressionError& e) {
    EXPECT_EQ(e.Message, "error -5");
  }
  EXPECT_EQ(ReadFileBytes(Installed("page")), "");
  EXPECT_FALSE(std::filesystem::exists(Installed("page.bz2")));
  EXPECT_EQ(LastEvents(Window.Take(), 1), Events{"file 0"});

  EXPECT_THROW(ExtractPackage(Steps, Installed("none.bz2"), Installed("none")), EFOpenError);
  EXPECT_FALSE(std::filesystem::exists(Installed("none")));

  WriteFileBytes(Installed("zero.bz2"), "");
  EXPECT_THROW(ExtractPackage(Steps, Installed("zero.bz2"), Installed("zero")),
               EBZCompressionError);
  EXPECT_EQ(ReadFileBytes(Installed("zero")), "");
  EXPECT_FALSE(std::filesystem::exists(Installed("zero.bz2")));
  EXPECT_EQ(Window.Take().front(), "max0 0");
}

TEST_F(WorkerTest, APackageThatCannotBeOpenedIsRemovedAllTheSame) {
  WriteFileBytes(Installed("f.bz2"), Compress("f"));
  System.FailCall(1, TCall::Open);
  EXPECT_THROW(ExtractPackage(Steps, Installed("f.bz2"), Installed("f")), EFOpenError);
  EXPECT_EQ(System.Failed(), "open of " + Installed("f.bz2"));
  EXPECT_EQ(FilesIn(Dir / "inst"), std::vector<std::string>{});
}

TEST_F(WorkerTest, APackageWithoutItsEndIsExtractedWholeThenRaises) {
  // Cut in the checksum that follows the end marker: every block is complete.
  const std::string content = PseudoRandomBytes(300000, 3);
  const std::string package = Compress(content, 1);
  WriteFileBytes(Installed("f.bz2"), package.substr(0, package.size() - 2));
  try {
    ExtractPackage(Steps, Installed("f.bz2"), Installed("f"));
    FAIL() << "no error";
  } catch (const EBZCompressionError& e) {
    EXPECT_EQ(e.Message, kEndMissing);
  }
  EXPECT_TRUE(ReadFileBytes(Installed("f")) == content);
  EXPECT_FALSE(std::filesystem::exists(Installed("f.bz2")));
  EXPECT_EQ(LastEvents(Window.Take(), 1), Events{"file 0"});
}

TEST_F(WorkerTest, VerificationQueuesMissingAndDifferentFiles) {
  Install("good.dat", "good");
  Install("bad.dat", "changed");
  Install("empty.dat", "");
  Install("caps.dat", "caps");
  std::filesystem::create_directories(Installed("folder.dat"));
  const std::string good = "good.dat|" + Md5Hex("good") + "|4";
  const std::string bad = "bad.dat|" + Md5Hex("bad") + "|3";
  const std::string missing = "sub\\missing.dat|" + Md5Hex("x") + "|1";
  const std::string empty = "empty.dat|d41d8cd98f00b204e9800998ecf8427e|14";
  std::string capsDigest = Md5Hex("caps");
  for (char& c : capsDigest) c = static_cast<char>(std::toupper(c));
  const std::string caps = "caps.dat|" + capsDigest + "|4";
  const std::string folder = "folder.dat|" + Md5Hex("x") + "|1";
  TStringList section;
  for (const std::string& line : {good, bad, missing, empty, caps, folder,
                                  "..\\x.dat|" + Md5Hex("x") + "|1", "CON|" + Md5Hex("x") + "|1"})
    section.Add(line);
  CheckFiles(Steps, section, Pending);
  EXPECT_EQ(Pending.Lines, (std::vector<std::string>{bad, missing, caps, folder}));
  const Events events = Window.Take();
  EXPECT_EQ(FirstEvents(events, 5), (Events{"status Checking files", "max1 7", "total 0",
                                            "status Checking good.dat", "total 1"}));
  EXPECT_EQ(LastEvents(events, 4),
            (Events{"total 7", "status Checking CON", "total 0", "status "}));
}

TEST_F(WorkerTest, VerificationOfAMissingSectionDoesNothing) {
  TStringList section;
  section.Add("FAIL");
  CheckFiles(Steps, section, Pending);
  EXPECT_EQ(Window.Take(), Events{});
  EXPECT_EQ(Pending.Count(), 0);
}

TEST_F(WorkerTest, VerificationRaisesForShortLinesAndBadSizesOfQueuedEntries) {
  TStringList shortLine;
  shortLine.Add("x.dat|" + Md5Hex("x"));
  EXPECT_THROW(CheckFiles(Steps, shortLine, Pending), EStringListError);
  Install("x.dat", "x");
  TStringList sizes;
  sizes.Add("x.dat|" + Md5Hex("x") + "|big");  // not queued: its size is not read
  EXPECT_NO_THROW(CheckFiles(Steps, sizes, Pending));
  sizes.Add("y.dat|" + Md5Hex("y") + "|big");
  EXPECT_THROW(CheckFiles(Steps, sizes, Pending), EConvertError);
}

TEST_F(WorkerTest, InstallReportsEachEntryAndPutsFilesInPlace) {
  const std::string a = Publish("system\\dm.exe", "new game");
  const std::string b = Publish("data\\maps\\m.dat", PseudoRandomBytes(3000, 3));
  Install("system/dm.exe", "old game");
  Pending.Add(a);
  Pending.Add(b);
  Window.FileGauge.SetMaxValue(0);
  const ServerRequests requests(Dir);
  Status = InstallFiles(Steps, Pending);
  EXPECT_EQ(Status, "All the files have been updated");
  EXPECT_EQ(ReadFileBytes(Installed("system/dm.exe")), "new game");
  EXPECT_TRUE(ReadFileBytes(Installed("data/maps/m.dat")) == PseudoRandomBytes(3000, 3));
  EXPECT_EQ(FilesIn(Dir / "inst"), (std::vector<std::string>{"data/maps/m.dat", "system/dm.exe"}));

  const std::string sizeA = SplitFields(a, "|")[0];
  Events events = Window.Take();
  events.erase(std::remove_if(events.begin(), events.end(),
                              [](const std::string& e) { return e.rfind("file ", 0) == 0; }),
               events.end());
  EXPECT_EQ(FirstEvents(events, 6),
            (Events{"max1 1", "status Downloading system\\dm.exe", "max0 " + sizeA,
                    "status Extracting system\\dm.exe", "max0 " + sizeA, "total 1"}));
  EXPECT_EQ(LastEvents(events, 2), (Events{"total 2", "total 0"}));
  const std::string srv = "GET /" + Dir.Name() + "/srv/";
  Events lines = requests.Since();
  std::sort(lines.begin(), lines.end());  // the second is opened while the first is fetched
  EXPECT_EQ(lines,
            (Events{srv + "data/maps/m.dat.bz2 Tarnwick", srv + "system/dm.exe.bz2 Tarnwick"}));
}

TEST_F(WorkerTest, AnInstallCleansUpWhatAKilledOneLeft) {
  // A run killed part-way leaves the part of a package, perhaps of a file since changed again,
  // and the new content beside the target.
  Install("data/a.dat", "old");
  Install(std::string(kPartsFolder) + "/" + PackagePartName(std::string(32, '0'), 40),
          "part of a package");
  Install("data/a.dat.gp~", "part of the new content");
  Pending.Add(Publish("data\\a.dat", "new"));
  Status = InstallFiles(Steps, Pending);
  EXPECT_EQ(Status, "All the files have been updated");
  EXPECT_EQ(FilesIn(Dir / "inst"), std::vector<std::string>{"data/a.dat"});
  EXPECT_EQ(ReadFileBytes(Installed("data/a.dat")), "new");
}

TEST_F(WorkerTest, InstallWithNothingPendingHandsNothingOver) {
  Status = "x";
  Status = InstallFiles(Steps, Pending);
  EXPECT_EQ(Status, "");
  EXPECT_EQ(Window.Take(), Events{});
}

TEST_F(WorkerTest, ABrokenOrCutPackageNeverReplacesTheInstalledFile) {
  Install("a.dat", "old a");
  Install("b.dat", "old b");
  Install("c.dat", "old c");
  Pending.Add(Publish("a.dat", "new a"));
  const std::string b = Publish("b.dat", "new b");
  WriteFileBytes(Served("b.dat.bz2"), "<html>oops</html>");  // the server sends a page instead
  Pending.Add(b);
  const std::string c = Publish("c.dat", PseudoRandomBytes(300000, 4));
  const std::string cut = ReadFileBytes(Served("c.dat.bz2"));
  WriteFileBytes(Served("c.dat.bz2"), cut.substr(0, cut.size() / 2));  // a transfer that broke off
  Pending.Add(c);
  Pending.Add(Publish("d.dat", "new d"));
  Install("e.dat", "old e");
  Pending.Add(Publish("e.dat", PseudoRandomBytes(300000, 5)));
  // The server resets the connection opened ahead for it after the first 2000 bytes.
  WriteFileBytes(Served("e.dat.bz2.fault"), "reset 2000");
  Pending.Add(Publish("f.dat", "new f"));
  Status = InstallFiles(Steps, Pending);
  EXPECT_EQ(Status, "Update Failed");
  EXPECT_EQ(ReadFileBytes(Installed("a.dat")), "new a");
  EXPECT_EQ(ReadFileBytes(Installed("b.dat")), "old b");
  EXPECT_EQ(ReadFileBytes(Installed("c.dat")), "old c");
  EXPECT_EQ(ReadFileBytes(Installed("d.dat")), "new d");
  EXPECT_EQ(ReadFileBytes(Installed("e.dat")), "old e");
  EXPECT_EQ(ReadFileBytes(Installed("f.dat")), "new f");
  EXPECT_EQ(FilesOutsideParts(Dir / "inst"),
            (std::vector<std::string>{"a.dat", "b.dat", "c.dat", "d.dat", "e.dat", "f.dat"}));
}

TEST_F(WorkerTest, EachExtractionHandsOverWhatExtractingThePackageInPlaceDoes) {
  // Packages fetched ahead are extracted as one fetched in its turn is: the window must not tell.
  const std::string random = PseudoRandomBytes(300000, 6);
  const std::string cut = Compress(PseudoRandomBytes(200000, 7));
  const struct {
    std::string path;
    std::string content;
    std::string served;  // the package, when the server sends another one
  } entries[] = {
      {"random.dat", random, ""},
      {"long.dat", std::string(4000000, 'a') + "end", ""},
      {"empty.dat", "", ""},
      {"page.dat", "new page", "<html>gone</html>"},
      {"cut.dat", PseudoRandomBytes(200000, 7), cut.substr(0, cut.size() / 2)},
      {"sub\\last.dat", "last", ""},
  };
  for (const auto& e : entries) {
    Pending.Add(Publish(e.path, e.content));
    if (!e.served.empty()) WriteFileBytes(Served(e.path + ".bz2"), e.served);
  }
  Status = InstallFiles(Steps, Pending);
  EXPECT_EQ(Status, "Update Failed");
  const Events events = Window.Take();
  for (const auto& e : entries) {
    const auto from = std::find(events.begin(), events.end(), "status Extracting " + e.path);
    ASSERT_NE(from, events.end()) << e.path;
    const Events seen(from + 1, std::find_if(from, events.end(), [](const std::string& event) {
                        return event.rfind("total ", 0) == 0;
                      }));
    std::string url = e.path;
    std::replace(url.begin(), url.end(), '\\', '/');
    WriteFileBytes(Installed("again.bz2"), ReadFileBytes(Served(url + ".bz2")));
    try {
      ExtractPackage(Steps, Installed("again.bz2"), Installed("again"));
    } catch (const std::exception&) {
    }
    EXPECT_EQ(seen, Window.Take()) << e.path;
  }
  EXPECT_EQ(ReadFileBytes(Installed("long.dat")).size(), 4000003u);
  EXPECT_EQ(ReadFileBytes(Installed("sub/last.dat")), "last");
}

TEST_F(WorkerTest, AFinalReplaceThatFailsKeepsTheOldFileAndRemovesTheNewContent) {
  Install("folder.dat/inside", "old");  // a folder with something in it is never replaced
  Pending.Add(Publish("folder.dat", "new"));
  Install("held.dat", "old");
  Pending.Add(Publish("held.dat", "new"));
  Pending.Add(Publish("next.dat", "new"));
#ifdef _WIN32
  // The game still running holds the file without sharing: it cannot be replaced.
  const HANDLE held = CreateFileA(Installed("held.dat").c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Status = InstallFiles(Steps, Pending);
  CloseHandle(held);
  EXPECT_EQ(ReadFileBytes(Installed("held.dat")), "old");
#else
  Status = InstallFiles(Steps, Pending);
  EXPECT_EQ(ReadFileBytes(Installed("held.dat")), "new");
#endif
  EXPECT_EQ(Status, "Update Failed");
  EXPECT_EQ(ReadFileBytes(Installed("folder.dat/inside")), "old");
  EXPECT_EQ(ReadFileBytes(Installed("next.dat")), "new");
  EXPECT_EQ(FilesIn(Dir / "inst"),
            (std::vector<std::string>{"folder.dat/inside", "held.dat", "next.dat"}));
}

TEST_F(WorkerTest, ADigestInCapitalsIsNeverInstalled) {
  Install("x.dat", "old");
  std::string entry = Publish("x.dat", "new");
  for (char& c : entry)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  Pending.Add(entry);
  Status = InstallFiles(Steps, Pending);
  EXPECT_EQ(Status, "Update Failed");
  EXPECT_EQ(ReadFileBytes(Installed("x.dat")), "old");
}

TEST_F(WorkerTest, BackupsCopyTheInstalledFileFirst) {
  Install("sub/x.dat", "old x");
  Install("backup/sub/x.dat", "older x");
  Settings.BackupFlag = 1;
  Pending.Add(Publish("sub\\x.dat", "new x"));
  Pending.Add(Publish("y.dat", "new y"));
  Status = InstallFiles(Steps, Pending);
  EXPECT_EQ(Status, "All the files have been updated");
  EXPECT_EQ(ReadFileBytes(Installed("backup/sub/x.dat")), "old x");
  EXPECT_FALSE(std::filesystem::exists(Installed("backup/y.dat")));
  EXPECT_EQ(ReadFileBytes(Installed("y.dat")), "new y");
}

TEST_F(WorkerTest, ASizeThatIsNoGaugeMaximumEndsThePass) {
  Pending.Add(Publish("x.dat", "x").substr(0, 5 + 1 + 32) + "|-5");
  EXPECT_THROW(InstallFiles(Steps, Pending), EInvalidOperation);
  Pending = TStringList();
  Pending.Add("x.dat|" + Md5Hex("x") + "|99999999999");
  EXPECT_THROW(InstallFiles(Steps, Pending), EConvertError);
}

TEST_F(WorkerTest, DeleteFolderRemovesOnlyFolders) {
  Install("backup/a/b.dat", "x");
  Install("file", "x");
  DeleteFolder(System, Steps.BaseDir + "backup");
  DeleteFolder(System, Steps.BaseDir + "file");
  DeleteFolder(System, Steps.BaseDir + "nothing");
  EXPECT_FALSE(std::filesystem::exists(Installed("backup")));
  EXPECT_TRUE(std::filesystem::exists(Installed("file")));
}

}  // namespace

namespace {

TEST_F(WorkerTest, ADownloadThatCannotConnectStopsThePass) {
  for (const char* name : {"1.dat", "2.dat", "3.dat", "4.dat", "5.dat"})
    Pending.Add(Publish(name, std::string("new ") + name));
  WriteFileBytes(Served("3.dat.bz2.reset"), "");  // the server drops the connection for it
  const ServerRequests requests(Dir);
  Status = InstallFiles(Steps, Pending);
  EXPECT_EQ(Status, "Update Failed");
  EXPECT_EQ(ReadFileBytes(Installed("1.dat")), "new 1.dat");
  EXPECT_EQ(ReadFileBytes(Installed("2.dat")), "new 2.dat");
  EXPECT_FALSE(std::filesystem::exists(Installed("3.dat")));
  Events fetched;
  for (const std::string& line : requests.Since()) {
    const std::string path = SplitFields(line, " ")[1];  // "GET /.../srv/N.dat.bz2 Tarnwick"
    fetched.push_back(path.substr(path.rfind('/') + 1));
  }
  std::sort(fetched.begin(), fetched.end());
  fetched.erase(std::unique(fetched.begin(), fetched.end()), fetched.end());  // opened afresh
  const Events events = Window.Take();
#ifdef _WIN32
  // WinINet under Wine at times opens the dropped connection with an empty body: then the entry
  // fails at its digest and the pass goes on with the later entries, as for any broken package.
  if (std::filesystem::exists(Installed("4.dat"))) {
    EXPECT_EQ(ReadFileBytes(Installed("5.dat")), "new 5.dat");
    return;
  }
#endif
  // A download that cannot be opened stops the pass: the requests for the entries after it,
  // opened meanwhile (they may reach the server after the pass has ended), are dropped unread.
  fetched.erase(
      std::remove_if(fetched.begin(), fetched.end(),
                     [](const std::string& p) { return p == "4.dat.bz2" || p == "5.dat.bz2"; }),
      fetched.end());
  EXPECT_EQ(fetched, (Events{"1.dat.bz2", "2.dat.bz2", "3.dat.bz2"}));
  EXPECT_EQ(FilesIn(Dir / "inst"), (Events{"1.dat", "2.dat"}));
  EXPECT_EQ(LastEvents(events, 1), Events{"total 0"}) << "the total gauge ends at 0";
}

TEST_F(WorkerTest, ALineListedInBothSectionsIsQueuedTwice) {
  const std::string entry = Publish("x.dat", "x");
  TStringList section;
  section.Add(entry);
  CheckFiles(Steps, section, Pending);
  CheckFiles(Steps, section, Pending);
  EXPECT_EQ(Pending.Lines, (std::vector<std::string>{entry, entry}));
  Status = InstallFiles(Steps, Pending);
  EXPECT_EQ(Status, "All the files have been updated");
  EXPECT_EQ(ReadFileBytes(Installed("x.dat")), "x");
}

}  // namespace
