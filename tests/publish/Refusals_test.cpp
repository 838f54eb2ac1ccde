#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/files.h"
#include "tests/publish/PublishFixture.h"
#include "tools/publish/common/PublishErrors.h"

namespace {

namespace fs = std::filesystem;

const std::string kNotPlain =
    " is no plain name for Windows (a device name such as CON or lpt1.txt, or an ending dot or "
    "space)";
const std::string kForbidden = ", which Windows does not allow in a file name";
const std::string kOtherUrl = ", which would make the package's URL name another file";

class RefusalTest : public PublishTest {
 protected:
  // A release published before, which a refused one must leave as it is.
  void SetUp() override {
    Put("good.dat", "good");
    Build(Options());
    Published = Snapshot(Patch());
    fs::remove_all(Release());
    fs::create_directories(Release());
  }

  // The problems that publishing the release with options raises.
  std::vector<std::string> Problems(const BuildOptions& options) {
    try {
      Build(options);
    } catch (const ERefused& e) {
      return e.Problems;
    }
    return {"published"};
  }

  std::map<std::string, FileState> Published;
};

TEST_F(RefusalTest, WhatTheLauncherWouldSkipOrCouldNotInstallIsRefusedAndNothingWritten) {
  const std::string outside = Dir / "outside.dat";
  WriteFileBytes(outside, "outside");
  const struct {
    const char* what;
    std::function<void()> setUp;
    unsigned codePage;
    const char* self;
    std::string problem;
    bool backups = false;
  } cases[] = {
      {"device name", [&] { Put("CON.txt", "x"); }, 1252, "", "CON.txt: \"CON.txt\"" + kNotPlain},
      {"device name in a folder", [&] { Put("data/lpt1.txt", "x"); }, 1252, "",
       "data/lpt1.txt: \"lpt1.txt\"" + kNotPlain},
      {"device name as a folder", [&] { Put("aux/a.dat", "x"); }, 1252, "",
       "aux/a.dat: \"aux\"" + kNotPlain},
      {"port 0", [&] { Put("COM0.txt", "x"); }, 1252, "", "COM0.txt: \"COM0.txt\"" + kNotPlain},
      {"superscript port as a folder", [&] { Put("Lpt\xc2\xb3/a.dat", "x"); }, 1252, "",
       "Lpt\xc2\xb3/a.dat: \"Lpt\xc2\xb3\"" + kNotPlain},
      // In code pages 949 and 850 the superscripts take other bytes than in Windows-1252.
      {"superscript port, code page 949", [&] { Put("com\xc2\xb2.dat", "x"); }, 949, "",
       "com\xc2\xb2.dat: \"com\xc2\xb2.dat\"" + kNotPlain},
      {"superscript port, code page 850", [&] { Put("COM\xc2\xb9", "x"); }, 850, "",
       "COM\xc2\xb9: \"COM\xc2\xb9\"" + kNotPlain},
      // "No." is B9h in code page 1251, which the launcher, not knowing the code page, reads as
      // the superscript one of Windows-1252.
      {"B9h after COM", [&] { Put("COM\xe2\x84\x96.dat", "x"); }, 1251, "",
       "COM\xe2\x84\x96.dat: \"COM\xe2\x84\x96.dat\"" + kNotPlain},
      {"ending dot", [&] { Put("data./a.dat", "x"); }, 1252, "",
       "data./a.dat: \"data.\"" + kNotPlain},
      {"ending space", [&] { Put("a.dat ", "x"); }, 1252, "", "a.dat : \"a.dat \"" + kNotPlain},
      {"bar", [&] { Put("a|b.dat", "x"); }, 1252, "",
       "a|b.dat: the name holds \"|\", which separates the list's fields"},
      {"question mark", [&] { Put("a?.dat", "x"); }, 1252, "",
       "a?.dat: the name holds \"?\"" + kForbidden},
      {"star in a folder", [&] { Put("x*/a.dat", "x"); }, 1252, "",
       "x*/a.dat: the name holds \"*\"" + kForbidden},
      {"less than", [&] { Put("a<b", "x"); }, 1252, "", "a<b: the name holds \"<\"" + kForbidden},
      {"greater than", [&] { Put("a>b", "x"); }, 1252, "",
       "a>b: the name holds \">\"" + kForbidden},
      {"quotation mark", [&] { Put("\"a\"", "x"); }, 1252, "",
       "\"a\": the name holds '\"'" + kForbidden},
      {"hash", [&] { Put("data/#1.dat", "x"); }, 1252, "",
       "data/#1.dat: the name holds \"#\"" + kOtherUrl},
      {"per cent", [&] { Put("100%.dat", "x"); }, 1252, "",
       "100%.dat: the name holds \"%\"" + kOtherUrl},
      {"control character", [&] { Put("a\tb.dat", "x"); }, 1252, "",
       "a\tb.dat: the name holds a control character"},
      {"backslash", [&] { Put("a\\b.dat", "x"); }, 1252, "",
       "a\\b.dat: the name holds \"\\\", which Windows reads as a folder separator"},
      {"leading space", [&] { Put(" a.dat", "x"); }, 1252, "",
       " a.dat: the name begins with a space, which the launcher strips from the list"},
      {"not in the code page", [&] { Put("\xe6\x97\xa5.dat", "x"); }, 1252, "",
       "\xe6\x97\xa5.dat: the name cannot be written in code page 1252"},
      {"second byte 5Ch", [&] { Put("\xe3\x82\xbd.dat", "x"); }, 932, "",
       "\xe3\x82\xbd.dat: in code page 932 a character of the name has \"\\\" as its second "
       "byte, which the launcher reads as a folder separator"},
      {"names differing in case",
       [&] {
         Put("Data/a.dat", "x");
         Put("data/b.dat", "x");
       },
       1252, "", "Data, data: one name for Windows, which does not tell upper from lower case"},
      {"names differing in case beyond ASCII",
       [&] {
         Put("\xc3\x89.dat", "x");
         Put("\xc3\xa9.dat", "x");
       },
       1252, "",
       "\xc3\x89.dat, \xc3\xa9.dat: one name for Windows, which does not tell upper from lower "
       "case"},
      {"the list's own name", [&] { Put("Files.lst", "x"); }, 1252, "",
       "Files.lst: the name is the update list's own"},
      {"the list package's name", [&] { Put("FILES.LST.BZ2", "x"); }, 1252, "",
       "FILES.LST.BZ2: the name is the update list's own"},
      {"the list's name as a folder", [&] { Put("files.lst.bz2/a.dat", "x"); }, 1252, "",
       "files.lst.bz2/a.dat: the name is the update list's own"},
      {"the update script's name", [&] { Put("update.BAT", "x"); }, 1252, "",
       "update.BAT: the name is the launcher's own for the script that replaces it"},
      {"the backup folder", [&] { Put("Backup/a.dat", "x"); }, 1252, "",
       "Backup/a.dat: the launcher keeps backups of replaced files in \"backup\", which it "
       "empties on every update",
       true},
      {"the launcher's new version",
       [&] {
         Put("launcher.exe", "x");
         Put("Launcher.exe.NEW", "x");
       },
       1252, "launcher.exe",
       "Launcher.exe.NEW: the name is the launcher's own for its new version before the swap"},
      {"the launcher's temporary file", [&] { Put("data/x.GP~", "x"); }, 1252, "",
       "data/x.GP~: \"x.GP~\" ends in \".gp~\", as the launcher's temporary file beside a file "
       "it replaces"},
      {"console input", [&] { Put("CONIN$.txt", "x"); }, 1252, "",
       "CONIN$.txt: \"CONIN$.txt\"" + kNotPlain},
      {"console output as a folder", [&] { Put("conout$/a.dat", "x"); }, 1252, "",
       "conout$/a.dat: \"conout$\"" + kNotPlain},
      {"colon", [&] { Put("a:b.dat", "x"); }, 1252, "",
       "a:b.dat: the name holds \":\"" + kForbidden},
      {"package named as a folder",
       [&] {
         Put("x", "x");
         Put("x.bz2/y", "y");
       },
       1252, "", "x: its package would take the name of the folder x.bz2"},
      {"file named as a package",
       [&] {
         Put("sub/x", "x");
         Put("sub/X.BZ2", "y");
       },
       1252, "", "sub/x: its package would take the name of the file sub/X.BZ2"},
      {"link outside", [&] { fs::create_symlink(outside, Release() + "/out.dat"); }, 1252, "",
       "out.dat: a symbolic link to \"" + outside + "\", outside the release"},
      {"link to nothing", [&] { fs::create_symlink("nothing", Release() + "/gone.dat"); }, 1252, "",
       "gone.dat: a symbolic link that leads nowhere"},
      {"link loop",
       [&] {
         Put("sub/a.dat", "x");
         fs::create_directory_symlink("..", Release() + "/sub/up");
       },
       1252, "", "sub/up: a symbolic link to a folder that holds it"},
      {"named pipe", [&] { ASSERT_EQ(mkfifo((Release() + "/pipe").c_str(), 0600), 0); }, 1252, "",
       "pipe: neither a file nor a folder"},
      {"empty release", [] {}, 1252, "", "release: the release holds no file"},
      {"self in a folder", [&] { Put("bin/launcher.exe", "x"); }, 1252, "bin/launcher.exe",
       "--self bin/launcher.exe: no plain file name (blanks, punctuation such as & ; , = or a "
       "device name cannot go into the launcher's update script)"},
      {"self with a blank", [&] { Put("my launcher.exe", "x"); }, 1252, "my launcher.exe",
       "--self my launcher.exe: no plain file name (blanks, punctuation such as & ; , = or a "
       "device name cannot go into the launcher's update script)"},
      {"self missing", [&] { Put("a.dat", "x"); }, 1252, "launcher.exe",
       "--self launcher.exe: no such file at the top of RELEASE_DIR"},
  };
  for (const auto& c : cases) {
    fs::remove_all(Release());
    fs::create_directories(Release());
    c.setUp();
    BuildOptions options = Options();
    options.CodePage = c.codePage;
    options.Self = c.self;
    options.Backups = c.backups;
    std::vector<std::string> problems = Problems(options);
    // The empty release is named as given; only its last segment is shown here.
    if (!problems.empty() && problems[0].rfind(Release(), 0) == 0)
      problems[0] = "release" + problems[0].substr(Release().size());
    EXPECT_EQ(problems, std::vector<std::string>{c.problem}) << c.what;
    const auto after = Snapshot(Patch());
    EXPECT_EQ(FilesIn(Patch()),
              (std::vector<std::string>{"files.lst", "files.lst.bz2", "good.dat.bz2"}))
        << c.what;
    for (const auto& [name, state] : Published)
      EXPECT_TRUE(after.count(name) && after.at(name).Bytes == state.Bytes &&
                  after.at(name).Modified == state.Modified)
          << c.what << ": " << name;
  }
}

TEST_F(RefusalTest, EveryProblemOfTheReleaseIsReported) {
  Put("CON", "x");
  Put("ok.dat", "x");
  Put("a|b", "x");
  EXPECT_EQ(
      Problems(Options()),
      (std::vector<std::string>{"CON: \"CON\"" + kNotPlain,
                                "a|b: the name holds \"|\", which separates the list's fields"}));
}

TEST_F(RefusalTest, NamesNextToRefusedOnesArePublished) {
  // backup is the launchers' own folder only when they keep backups, and a launcher's new version
  // is its own only with --self; Windows has no upper-case letter for the sharp s.
  const std::vector<std::string> paths = {
      "COM10.dat",     "lpt\xc2\xb9x.dat", "COM\xc2\xbc.dat", "a+b!.dat",
      "x.bz2",         "data.bz2",         "data/x",          "y",
      "y.bz2.txt",     "backup/a.dat",     "data/update.bat", "ss.dat",
      "\xc3\x9f.dat",  "CONIN.dat",        "x.gp~.txt",       "Glintpost.exe.New",
      "data/files.lst"};
  for (const std::string& path : paths) Put(path, path);
  Build(Options());
  std::vector<std::string> names;
  for (const ListEntry& entry : PublishTest::Published().Normal) names.push_back(entry.Name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"COM10.dat", "COM\xbc.dat", "CONIN.dat", "Glintpost.exe.New",
                                      "a+b!.dat", "backup\\a.dat", "data.bz2", "data\\files.lst",
                                      "data\\update.bat", "data\\x", "lpt\xb9x.dat", "ss.dat",
                                      "x.bz2", "x.gp~.txt", "y", "y.bz2.txt", "\xdf.dat"}));
  for (const std::string& path : paths) EXPECT_EQ(Extract(Patch() + "/" + path + ".bz2"), path);
}

TEST_F(RefusalTest, FoldersThatOverlapAreRefused) {
  Put("a.dat", "x");
  BuildOptions options = Options();
  options.PatchDir = Release() + "/patch";
  EXPECT_THROW(Build(options), EUsage);
  options.PatchDir = Dir / ".";  // the release lies inside it
  options.ReleaseDir = Release();
  EXPECT_THROW(Build(options), EUsage);
  EXPECT_FALSE(fs::exists(Release() + "/patch"));
}

// Natively: the Windows build's reparse points cannot be made here.
TEST(IsLinkOrReparsePoint, TellsLinksWhereverTheyLeadFromFilesAndFolders) {
  ScratchDir dir;
  WriteFileBytes(dir / "file", "x");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "file", dir / "to-file");
  fs::create_directory_symlink(dir / "folder", dir / "to-folder");
  fs::create_symlink(dir / "nothing", dir / "to-nothing");
  const struct {
    const char* name;
    bool link;
  } cases[] = {{"to-file", true}, {"to-folder", true}, {"to-nothing", true},
               {"file", false},   {"folder", false},   {"nothing", false}};
  for (const auto& c : cases)
    EXPECT_EQ(platform::IsLinkOrReparsePoint(dir / c.name), c.link) << c.name;
}

}  // namespace
