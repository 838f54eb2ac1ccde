/*
 * Tables of names with expected answers fix the rules for what an update list may name below the
 * installation folder, and the last two tests show those rules at work. IsPlainRelativePath judges
 * a path, PathProblem puts the reason into words, and OwnFileClash covers the separate matter of
 * names that the launcher needs for itself. IsPlainFileName is stricter, as its names go into a
 * script bare, and IsDeviceName knows names that Windows reserves. The fixture tests then pass
 * refused names through CheckFiles, InstallFiles and CheckSelfUpdate and look at the queue, the
 * window's events and the installation folder.
 */
#include "engine/Paths.h"

#include <gtest/gtest.h>

#include "engine/Install.h"
#include "engine/SelfUpdate.h"
#include "engine/Verification.h"
#include "platform/elevation.h"
#include "tests/TestFiles.h"
#include "tests/WorkerFixture.h"

namespace {

// The rules hold for each part of a path, folders included: "data\com3\x.dat" fails for its middle
// part. Two dots are refused only as a whole part, so "x..y.dat" and "...x" pass. An ending dot or
// space is refused because Windows drops it, which would make "x." and "x" the same file.
TEST(IsPlainRelativePath, AcceptsPathsInsideTheBaseFolderOnly) {
  const struct {
    const char* path;
    bool plain;
  } cases[] = {
      {"x.dat", true},
      {"sub\\x.dat", true},
      {"x..y.dat", true},
      {"a/b\\c.dat", true},
      {"...x", true},
      {"console.dat", true},
      {"com10.dat", true},
      {"lpt10.txt", true},
      {"COM\xb9x.dat", true},
      {"COM\xc2\xb9.dat", true},  // "COM¹" in UTF-8: five characters in Windows-1252
      {"nul2.txt", true},
      {"conin.txt", true},
      {"CONIN$x", true},
      {"a b.dat", true},
      {"a'b&c~!.dat", true},
      {"x.gp~1", true},
      {"gp~", true},
      {"files.lst", true},  // the launcher's own names are OwnFileClash's
      {"", false},
      {"..\\x.dat", false},
      {"a\\..\\b.dat", false},
      {"a/../b.dat", false},
      {"..", false},
      {"\\x.dat", false},
      {"/x.dat", false},
      {"C:\\x.dat", false},
      {"x.dat:stream", false},
      {"CON", false},
      {"con.txt", false},
      {"sub\\Nul.tar.gz", false},
      {"AUX", false},
      {"prn.dat", false},
      {"COM1", false},
      {"lpt9.log", false},
      {"data\\com3\\x.dat", false},
      {"COM0", false},
      {"lpt0.log", false},
      {"COM\xb9", false},
      {"com\xb2.txt", false},
      {"sub\\Com\xb3\\x.dat", false},
      {"LPT\xb9.dat", false},
      {"lpt\xb2", false},
      {"Lpt\xb3 .tar.gz", false},
      {"NUL .txt", false},
      {"CONIN$", false},
      {"conout$.txt", false},
      {"sub\\Conin$ .log", false},
      {"x.", false},
      {"x ", false},
      {"dir.\\x.dat", false},
      {"dir \\x.dat", false},
      {".", false},
      {"a\\.\\b", false},
      {"a?.dat", false},
      {"sub*\\a.dat", false},
      {"a<b", false},
      {"a>b", false},
      {"\"a\"", false},
      {"a|b", false},
      {"a\tb.dat", false},
      {"a\x01.dat", false},
      {"a\x7f", false},
      {"a#1.dat", false},
      {"100%.dat", false},
      {" a.dat", false},
      {"sub\\", false},
      {"sub/", false},
      {"a\\\\b.dat", false},
      {"a//b.dat", false},
      {"x.gp~", false},
      {"sub\\X.GP~", false},
      {"x.Gp~\\y.dat", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainRelativePath(c.path), c.plain) << c.path;
}

// The rows with two faults fix which one is named. The kind of fault decides before its position
// does: "a?\x01" is reported for the control character although the "?" stands first, and "a?b#"
// for the "?" rather than the "#".
TEST(PathProblem, SaysWhatIsWrongWithAName) {
  // Starts with the closing quote, so that a row can put the opening quote and the name before it.
  // That name is the offending part alone: "data\conout$\x" is reported as "conout$".
  const std::string notPlain =
      "\" is no plain name for Windows (a device name such as CON or lpt1.txt, or an ending dot or "
      "space)";
  const std::string forbidden = ", which Windows does not allow in a file name";
  const struct {
    const char* path;
    // An empty text means that the path is acceptable.
    std::string problem;
  } cases[] = {
      {"sub\\x.dat", ""},
      {"", "the name is empty"},
      {"a|b?", "the name holds \"|\", which separates the list's fields"},
      {"a?\x01", "the name holds a control character"},
      {"a?b#", "the name holds \"?\"" + forbidden},
      {"a\"b", "the name holds '\"'" + forbidden},
      {"C:x", "the name holds \":\"" + forbidden},
      {"a#b", "the name holds \"#\", which would make the package's URL name another file"},
      {" a", "the name begins with a space, which the launcher strips from the list"},
      {"a\\", "the name begins or ends with a folder separator or holds two in a row"},
      {"/a", "the name begins or ends with a folder separator or holds two in a row"},
      {"a\\..\\b", "the name holds \"..\", which leads out of its folder"},
      {"data\\conout$\\x", "\"conout$" + notPlain},
      {"dir.\\x", "\"dir." + notPlain},
      {"sub\\a.gp~",
       "\"a.gp~\" ends in \".gp~\", as the launcher's temporary file beside a file it replaces"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathProblem(c.path), c.problem) << c.path;
}

// Only the first part of a path is compared, as a whole and without regard to case.
// "files.lst\x.dat" clashes because its folder would take the list's place, while "sub\files.lst"
// and "files.lst.txt" are free.
TEST(OwnFileClash, KeepsTheLaunchersOwnNamesAtTheTopInAnyCase) {
  const TOwnFiles own{{"Glintpost.exe", "other.exe"}, true};
  const std::string list = "the name is the update list's own";
  const std::string program = "the name is the launcher's own";
  const std::string newVersion =
      "the name is the launcher's own for its new version before the swap";
  const std::string backup =
      "the launcher keeps backups of replaced files in \"backup\", which it empties on every "
      "update";
  const struct {
    const char* path;
    // The second text is the answer for an empty TOwnFiles. The list, the script and the parts
    // folder clash even then; the program names, their ".new" forms and the backup folder do so
    // only when the caller's TOwnFiles brings them in.
    std::string clash, clashWithoutOwn;
  } cases[] = {
      {"files.lst", list, list},
      {"FILES.LST.bz2", list, list},
      {"files.lst\\x.dat", list, list},
      {"update.BAT", "the name is the launcher's own for the script that replaces it",
       "the name is the launcher's own for the script that replaces it"},
      {"glintpost.EXE", program, ""},
      {"Other.exe/x", program, ""},
      {"Glintpost.exe.new", newVersion, ""},
      {"OTHER.EXE.NEW", newVersion, ""},
      {"Backup\\a.dat", backup, ""},
      {"Parts.GP\\a.dat.bz2", "the name is the launcher's own for the downloads under way",
       "the name is the launcher's own for the downloads under way"},
      {"sub\\files.lst", "", ""},
      {"sub\\Glintpost.exe", "", ""},
      {"files.lst.txt", "", ""},
      {"Glintpost.exe.New.txt", "", ""},
      {"Glintpost.ex", "", ""},
      {"backups\\a.dat", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OwnFileClash(c.path, own), c.clash) << c.path;
    EXPECT_EQ(OwnFileClash(c.path, {}), c.clashWithoutOwn) << c.path;
  }
}

}  // namespace

namespace {

// The update script writes such names without quotes after taskkill, rename and start. Characters
// that cmd.exe treats specially, such as a space, "&", "%", "^" or a comma, would split or change
// the command, so they are refused here even where a path may hold them: "a b.dat" is a plain
// path, "a b.exe" no plain file name.
TEST(IsPlainFileName, AcceptsNamesThatAScriptCanUseBare) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"launcher.exe", true}, {"Glintpost-2.exe", true},
      {"a.b.c", true},        {"", false},
      {".", false},           {"..", false},
      {"..\\x.exe", false},   {"sub\\x.exe", false},
      {"sub/x.exe", false},   {"*", false},
      {"a b.exe", false},     {"a&b.exe", false},
      {"%x%.exe", false},     {"a\"b", false},
      {"a'b", false},         {"x.exe:s", false},
      {"x\tz", false},        {"x\x7f", false},
      {"a^b", false},         {"a!b", false},
      {"a(b)", false},        {"a;b", false},
      {"a,b", false},         {"a=b", false},
      {"a<b", false},         {"a>b", false},
      {"a|b", false},         {"a?b", false},
      {"CON", false},         {"nul.exe", false},
      {"COM0.exe", false},    {"lpt\xb3.exe", false},
      {"x.exe.", false},      {"CONOUT$", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

// What counts is the name up to its first dot, less the spaces before that dot, and it must match
// in full: "Com\xb3  .txt" is a device, "COM10", "xCOM1" and "CONOUT$$" are not.
TEST(IsDeviceName, TakesPortNumbersFromZeroToNineAndTheSuperscriptsOneToThree) {
  // B0h is "°" and BCh "¼" in Windows-1252; C2h B2h is "²" in UTF-8.
  const struct {
    const char* name;
    bool device;
  } cases[] = {
      {"con", true},          {"Prn.x", true},        {"COM0", true},          {"lpt9", true},
      {"com\xb9", true},      {"LPT\xb2.a.b", true},  {"Com\xb3  .txt", true}, {"COM", false},
      {"COM10", false},       {"LPT\xb9\xb9", false}, {"com\xbc", false},      {"COM\xb0", false},
      {"lpt\xc2\xb2", false}, {"CONSOLE", false},     {"xCOM1", false},        {"", false},
      {"CONIN$", true},       {"conout$.x", true},    {"Conin$ ", true},       {"CONIN", false},
      {"CONOUT$$", false},    {"$CONIN$", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDeviceName(c.name), c.device) << c.name;
}

// Adds nothing to WorkerFixture; it only gives the tests below a suite name of their own.
class ListedPathsTest : public WorkerFixture {};

// What the rules refuse is skipped by the verification pass, as a path outside the installation
// is: not read, not queued, not installed.
TEST_F(ListedPathsTest, TheVerificationPassSkipsWhatTheRulesRefuse) {
  // The running program is this test's executable, so its name is known only at run time. The
  // section below lists it and its ".new" form, which must be refused like the name in SelfEntry.
  const std::string program = platform::ProgramPath();
  const std::string programName = program.substr(program.find_last_of("\\/") + 1);
  Steps.SelfEntry = "Glintpost.exe|" + Md5Hex("launcher") + "|8";
  const std::string good = Publish("good.dat", "good");
  TStringList section;
  section.Add(good);
  for (const std::string& path :
       {std::string("a?.dat"), std::string("a<b.dat"), std::string("a\x01"), std::string("CONIN$"),
        std::string("sub\\conout$.txt"), std::string("sub\\"), std::string("files.lst"),
        std::string("Files.lst.bz2"), std::string("update.bat"), std::string("x.gp~"),
        std::string("glintpost.exe"), std::string("Glintpost.exe.New"), programName,
        programName + ".new", std::string("a#b.dat")})
    section.Add(path + "|" + Md5Hex("x") + "|1");
  CheckFiles(Steps, section, Pending);
  EXPECT_EQ(Pending.Lines, std::vector<std::string>{good});
  // None of the refused entries has a package on the server, so an attempt to install one could
  // not end in this success message.
  Status = InstallFiles(Steps, Pending);
  EXPECT_EQ(Status, "All the files have been updated");
  EXPECT_EQ(FilesIn(Dir / "inst"), std::vector<std::string>{"good.dat"});
}

TEST_F(ListedPathsTest, ASelfEntryWithTheNameOfAnotherOwnFileFails) {
  for (const char* name : {"Update.bat", "files.lst", "FILES.LST.BZ2", "x.gp~", "a#b.exe"}) {
    CheckSelfUpdate(Steps, std::string(name) + "|" + Md5Hex("x") + "|10");
    // The failure is the only event: the name is refused before a download starts, as that would
    // have moved the file gauge first.
    EXPECT_EQ(Window.Take(), (std::vector<std::string>{"status Update Failed"})) << name;
  }
  EXPECT_EQ(FilesIn(Dir / "inst"), std::vector<std::string>{});
  EXPECT_TRUE(System.StartedScripts().empty());
}

}  // namespace
