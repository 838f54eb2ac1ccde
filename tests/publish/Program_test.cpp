/*
 * Runs the finished program through a shell and checks what a user or a script sees of it: exit
 * status, standard output and standard error. Status 0 stands for success, 1 for problems found in
 * a release or a patch folder, 2 for usage and I/O errors. Messages are mostly compared whole, so
 * a change of wording in the tool shows up here. The fixture puts two files into the release, and
 * the "2 files" and "2 packages" in the expected texts count those.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/publish/PublishFixture.h"

namespace {

// The release holds 1 + 100000 bytes. That is 100001 / 1048576 = 0.095 MiB, which the progress
// line rounds to 0.1, so changing these sizes changes the text that the terminal test looks for.
class ProgramTest : public PublishTest {
 protected:
  void SetUp() override {
    Put("a.dat", "a");
    Put("data/b.dat", std::string(100000, 'b'));
  }

  // The words are pasted into a shell command line, hence the quotes around both folders.
  std::string BuildArguments() { return "build '" + Release() + "' '" + Patch() + "'"; }
};

// Looks for fragments of the help, so its other wording may change freely; the version line must
// match exactly.
TEST_F(ProgramTest, HelpNamesTheCodePageAndTheExitCodes) {
  const ToolRun run = RunTool(Dir, "--help");
  EXPECT_EQ(run.Status, 0);
  for (const char* text :
       {"build RELEASE_DIR PATCH_DIR", "verify PATCH_DIR_OR_URL", "Windows-1252", "--code-page N",
        "Exit status: 0 all is well; 1 "
        "problems found",
        "2 usage or I/O error"})
    EXPECT_NE(run.Out.find(text), std::string::npos) << text;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(RunTool(Dir, "--version").Out, "glintpost-publish 0.1.0\n");
}

TEST_F(ProgramTest, ExitStatusAndMessagesTellWhatHappened) {
  // One row for each outcome. Because output and errors are compared in full, an empty string
  // demands silence on that stream.
  const struct {
    const char* what;
    bool publishedBefore;  // each row starts from an empty patch folder, or from one publish
    std::string arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"usage", false, BuildArguments() + " --block-size 0", 2, "",
       "glintpost-publish: --block-size takes a number from 1 to 9, not \"0\"\n"
       "glintpost-publish: see glintpost-publish --help\n"},
      {"published", false, BuildArguments(), 0,
       "revision none -> 1\nadded    a.dat\nadded    data/b.dat\n"
       "revision 1: 2 files, 2 packed afresh, 0 packages removed\n",
       ""},
      {"quiet", false, BuildArguments() + " --quiet", 0, "", ""},
      {"warning", true, BuildArguments() + " --critical '*.exe' --rev 2", 0,
       "revision 1 -> 2\nrevision 2: 2 files, 0 packed afresh, 0 packages removed\n",
       "glintpost-publish: warning: --critical *.exe matches no file\n"},
      {"verified", true, "verify '" + Patch() + "'", 0, "2 packages checked, 0 problems\n", ""},
      {"no folder", false, "verify '" + (Dir / "nowhere") + "'", 2, "",
       "glintpost-publish: PATCH_DIR \"" + (Dir / "nowhere") + "\" is no folder\n"},
  };
  for (const auto& c : cases) {
    // Gives every row a known starting revision: "none -> 1" in an empty folder, "1 -> 2" after
    // one publish.
    std::filesystem::remove_all(Patch());
    // Publishes in this process, quietly and without touching the captured output. The packages it
    // leaves behind are the reason why the "warning" row reports 0 packed afresh.
    if (c.publishedBefore) Build(Options());
    const ToolRun run = RunTool(Dir, c.arguments);
    EXPECT_EQ(run.Status, c.status) << c.what;
    EXPECT_EQ(run.Out, c.out) << c.what;
    EXPECT_EQ(run.Err, c.err) << c.what;
  }
}

// Help goes to standard output with status 0; a line the tool cannot act on gives status 2.
TEST_F(ProgramTest, HelpAndUsageErrorsGiveTheirExitStatus) {
  const std::string seeHelp = "glintpost-publish: see glintpost-publish --help\n";
  // The three openings differ right after the first usage line: the tool's help goes on with an
  // indented second line, while the help of one action has a blank line and then the action's
  // name.
  const std::string tool =
      "Usage: glintpost-publish build RELEASE_DIR PATCH_DIR [options]\n       ";
  const std::string build =
      "Usage: glintpost-publish build RELEASE_DIR PATCH_DIR [options]\n\nbuild";
  const std::string verify = "Usage: glintpost-publish verify PATCH_DIR_OR_URL [options]\n\nverify";
  const struct {
    const char* arguments;
    int status;
    std::string outStart;
    std::string err;
  } cases[] = {
      {"-h", 0, tool, ""},
      {"help", 0, tool, ""},
      {"help build", 0, build, ""},
      {"build -h", 0, build, ""},
      {"verify -h", 0, verify, ""},
      {"help verify", 0, verify, ""},
      {"verify --help", 0, "Usage:\n  glintpost-publish build RELEASE_DIR PATCH_DIR", ""},
      {"build rel patch --frobnicate", 2, "",
       "glintpost-publish: build has no option --frobnicate\n" + seeHelp},
      {"verify -x patch", 2, "", "glintpost-publish: verify has no option -x\n" + seeHelp},
      {"build rel patch --rev", 2, "", "glintpost-publish: --rev needs a value\n" + seeHelp},
      {"build -q rel", 2, "",
       "glintpost-publish: build takes RELEASE_DIR and PATCH_DIR\n" + seeHelp},
      {"verify", 2, "", "glintpost-publish: verify takes one PATCH_DIR or URL\n" + seeHelp},
      {"help frob", 2, "",
       "glintpost-publish: unknown action \"frob\": build, verify or upload\n" + seeHelp},
      {"", 2, "", "glintpost-publish: no action: build, verify or upload\n" + seeHelp},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunTool(Dir, c.arguments);
    EXPECT_EQ(run.Status, c.status) << c.arguments;
    // rfind with position 0 tests for a prefix. An empty outStart matches any output, so the next
    // check asks for output to be empty exactly when outStart is.
    EXPECT_EQ(run.Out.rfind(c.outStart, 0), 0u) << c.arguments << "\n" << run.Out;
    EXPECT_EQ(run.Out.empty(), c.outStart.empty()) << c.arguments;
    EXPECT_EQ(run.Err, c.err) << c.arguments;
  }
}

TEST_F(ProgramTest, FoldersNamedLikeOptionsFollowTheEndOfOptions) {
  // Both folder names begin with a dash and are given relative to the scratch folder, into which
  // RunTool changes first. Without the "--" before it, -x would be taken for an option, as in
  // "verify -x patch" above.
  std::filesystem::rename(Release(), Dir / "-x");
  ToolRun run = RunTool(Dir, "build -q -- -x patch");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "");
  std::filesystem::rename(Patch(), Dir / "-p");
  run = RunTool(Dir, "verify -- -p");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "2 packages checked, 0 problems\n");
}

TEST_F(ProgramTest, ProblemsFoundGiveStatusOne) {
  ASSERT_EQ(RunTool(Dir, BuildArguments()).Status, 0);
  // An emptied package breaks two rules at once, the listed size and a complete bzip2 stream, so
  // one file gives two messages. The expected size is computed with Compress instead of being
  // written as a number.
  WriteFileBytes(Patch() + "/a.dat.bz2", "");
  ToolRun run = RunTool(Dir, "verify '" + Patch() + "' --quiet");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "glintpost-publish: a.dat: the package has 0 bytes, the list says " +
                         std::to_string(Compress("a").size()) + "\n" +
                         "glintpost-publish: a.dat: the package is no clean bzip2 stream: the "
                         "package ends before its bzip2 stream does\n");
  // CON is an ordinary file name on the system that runs this test but a device name on Windows,
  // so the tool has to refuse the whole publish.
  Put("CON", "x");
  run = RunTool(Dir, BuildArguments());
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err,
            "glintpost-publish: CON: \"CON\" is no plain name for Windows (a device name such "
            "as CON or lpt1.txt, or an ending dot or space)\n"
            "glintpost-publish: nothing was published\n");
}

TEST_F(ProgramTest, AProgressLineOnlyOnATerminal) {
  // script runs the tool on a pseudo-terminal and copies what it shows to its own output.
  const std::string shown = Dir / "shown";
  // With -e, script returns the status of the command it ran, so the 0 is the tool's own. Its
  // typescript goes to /dev/null, as its standard output already carries what the terminal showed.
  EXPECT_EQ(Shell("script -qec \"'" + FolderFromEnvironment("GLINTPOST_PUBLISH") + "' " +
                  BuildArguments() + "\" /dev/null </dev/null >'" + shown + "'"),
            0);
  const std::string out = ReadFileBytes(shown);
  // The leading carriage return is how the progress line overwrites itself; the last state shows
  // both files done.
  EXPECT_NE(out.find("\r2/2 files   0.1/0.1 MiB   "), std::string::npos) << out;
  EXPECT_NE(out.find("revision 1: 2 files"), std::string::npos) << out;
  // Not on a terminal: the same run (all is packed already) shows no progress.
  const ToolRun run = RunTool(Dir, BuildArguments());
  // RunTool sends both streams to files, so the tool finds no terminal there.
  EXPECT_EQ(run.Err, "");
}

}  // namespace
