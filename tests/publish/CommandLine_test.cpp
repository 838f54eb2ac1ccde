/*
 * Tests the parser that turns the words after the program's name into a Command, for building,
 * verifying and uploading a patch and for help. The parser either returns a Command, whose What
 * tells which of its members to read, or throws EUsage with a sentence for the user. Most tests
 * split a line with Words, parse it and compare the fields, with tables of rows for the variants.
 * Error messages are compared in full and help texts by their start and by fragments, so a change
 * of wording in the tool may need one here.
 */
#include "tools/publish/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/publish/common/PublishErrors.h"

namespace {

// Splits at white space and knows no quotes, so a word can neither hold a space nor be empty. An
// empty value has to be written as "--self=", and an empty line gives no words at all.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST(CommandLine, ReadsEveryBuildOption) {
  // Mixes the spellings "--host X" and "--host=X" and gives the repeatable options twice, so that
  // one line covers both forms and the collecting of values.
  const Command command = ParseCommandLine(Words(
      "build rel patch --rev 42 --force --keep-old --self launcher.exe --critical system/*.exe "
      "--critical=**/*.dll --host 192.0.2.10=loginhost --host=2001:db8::1=auth.example "
      "--mod-hosts 0 --block-size 3 --code-page 932 --jobs 4 --quiet --backups --sign k.key "
      "--password-file=pass --delta-history 0"));
  // An ASSERT, since the fields of Build tell nothing about the line if another action was read.
  ASSERT_EQ(command.What, Command::Action::Build);
  const BuildOptions& b = command.Build;
  EXPECT_EQ(b.ReleaseDir, "rel");
  EXPECT_EQ(b.PatchDir, "patch");
  EXPECT_EQ(b.Revision, 42);
  EXPECT_TRUE(b.Force);
  EXPECT_TRUE(b.KeepOld);
  EXPECT_TRUE(b.Backups);
  EXPECT_EQ(b.Self, "launcher.exe");
  // Repeated patterns add up in the order given, whereas a second --rev or --self replaces the
  // first.
  EXPECT_EQ(b.Critical, (std::vector<std::string>{"system/*.exe", "**/*.dll"}));
  // The value is divided at its "=" and not at a colon: "2001:db8::1=auth.example" gives the
  // address 2001:db8::1 and the name auth.example.
  EXPECT_EQ(b.Hosts,
            (std::vector<HostEntry>{{"192.0.2.10", "loginhost"}, {"2001:db8::1", "auth.example"}}));
  // An empty optional does not equal false, so this also proves that "--mod-hosts 0" was taken as
  // a choice and not as an option left out.
  EXPECT_EQ(b.ModHosts, false);
  EXPECT_EQ(b.BlockSize, 3);
  EXPECT_EQ(b.DeltaHistory, 0u);
  EXPECT_EQ(b.CodePage, 932u);
  EXPECT_EQ(b.Jobs, 4u);
  EXPECT_TRUE(b.Quiet);
  EXPECT_EQ(b.SecretKey, "k.key");
  // The parser takes --password-file only together with --sign, so the line above has to give
  // both.
  EXPECT_EQ(b.PasswordFile, "pass");
}

TEST(CommandLine, DefaultsFollowTheReleaseAndTheMachine) {
  const Command command = ParseCommandLine(Words("build rel patch"));
  const BuildOptions& b = command.Build;
  // Empty and not 0, because 0 is a revision that --rev accepts; a caller can tell "not given"
  // from "revision 0".
  EXPECT_EQ(b.Revision, std::nullopt);
  EXPECT_EQ(b.ModHosts, std::nullopt);
  EXPECT_EQ(b.BlockSize, 9);
  EXPECT_EQ(b.DeltaHistory, 3u);
  EXPECT_EQ(b.CodePage, 1252u);
  // Only a lower bound, as the default differs between machines; 1 is also the least that --jobs
  // takes.
  EXPECT_GE(b.Jobs, 1u);
  EXPECT_FALSE(b.Force || b.KeepOld || b.Backups || b.Quiet);
  EXPECT_EQ(b.Self, "");
}

TEST(CommandLine, ReadsVerifyHelpAndVersion) {
  const Command verify = ParseCommandLine(
      Words("verify http://127.0.0.1:8080/upd/patch/ --jobs 2 -q --key k.pub --code-page 1251"));
  ASSERT_EQ(verify.What, Command::Action::Verify);
  // The target is kept as typed, with its scheme and its last slash.
  EXPECT_EQ(verify.Verify.Target, "http://127.0.0.1:8080/upd/patch/");
  EXPECT_EQ(verify.Verify.Jobs, 2u);
  EXPECT_TRUE(verify.Verify.Quiet);
  EXPECT_EQ(verify.Verify.PublicKey, "k.pub");
  EXPECT_EQ(verify.Verify.CodePage, 1251u);
  EXPECT_EQ(ParseCommandLine(Words("--help")).What, Command::Action::Help);
  // The words before --help would make a complete build, yet the request for help wins.
  EXPECT_EQ(ParseCommandLine(Words("build a b --help")).What, Command::Action::Help);
  EXPECT_EQ(ParseCommandLine(Words("--version")).What, Command::Action::Version);
}

TEST(CommandLine, ReadsEveryUploadOption) {
  // --key is accepted here only because --verify is given too; without it the parser refuses the
  // line.
  const Command command = ParseCommandLine(
      Words("upload srv s3:bucket/upd/patch --keep-removed 7d --rclone /opt/rclone --dry-run "
            "--verify https://cdn.example/upd/patch/ --key k.pub --code-page 1251 --jobs 3 -q "
            "--json"));
  ASSERT_EQ(command.What, Command::Action::Upload);
  // Every field, none left at its default.
  const UploadOptions every{.ServedDir = "srv",
                            .Remote = "s3:bucket/upd/patch",
                            .Rclone = "/opt/rclone",
                            .KeepRemoved = 7 * 24 * 3600,
                            .VerifyUrl = "https://cdn.example/upd/patch/",
                            .PublicKey = "k.pub",
                            .CodePage = 1251,
                            .Jobs = 3,
                            .Quiet = true,
                            .DryRun = true,
                            .Json = true};
  // Compares all the options in one go. The duration 7d has to arrive as 7 * 24 * 3600 = 604800
  // seconds.
  EXPECT_EQ(command.Upload, every);

  // The folder -srv is readable only behind "--"; before it, the dash would make it an option.
  // With no options on the line, the other fields show their defaults, among them a grace period
  // of one day.
  const UploadOptions plain = ParseCommandLine(Words("upload -- -srv remote:")).Upload;
  EXPECT_EQ(plain.ServedDir, "-srv");
  EXPECT_EQ(plain.Remote, "remote:");
  EXPECT_EQ(plain.KeepRemoved, 24 * 3600);
  EXPECT_EQ(plain.Rclone, "");
  EXPECT_FALSE(plain.DryRun || plain.Quiet || plain.Json);
}

// --keep-removed takes a whole number of seconds, minutes, hours or days.
TEST(CommandLine, ReadsGracePeriods) {
  // The rows hold the edges of the format: the unit is required, in lower case and right behind a
  // whole number. 999999d is taken and makes 86399913600 seconds, more than 32 bits hold, hence
  // the int64_t; 1000000d is refused.
  const struct {
    const char* text;
    int64_t seconds;  // -1: refused
  } cases[] = {
      {"30s", 30},    {"10m", 600}, {"24h", 86400},
      {"7d", 604800}, {"0s", 0},    {"999999d", 999999LL * 86400},
      {"", -1},       {"10", -1},   {"h", -1},
      {"1.5h", -1},   {"-1h", -1},  {"1w", -1},
      {"10 m", -1},   {"1H", -1},   {"1000000d", -1},
  };
  for (const auto& c : cases) {
    // Put together by hand, because Words would split "10 m" at its space. The "=" form makes the
    // empty text a value of the option and not a missing one.
    const std::vector<std::string> words = {"upload", "srv",
                                            "r:", std::string("--keep-removed=") + c.text};
    try {
      // A row marked -1 should leave this line by the exception. If it were accepted, its period
      // would be compared with -1 and the row would fail.
      EXPECT_EQ(ParseCommandLine(words).Upload.KeepRemoved, c.seconds) << c.text;
    } catch (const EUsage& e) {
      // The opposite case: a duration that should have been read but was refused fails here.
      EXPECT_EQ(c.seconds, -1) << c.text;
      EXPECT_EQ(e.Message, "--keep-removed takes a duration such as 30s, 10m, 24h or 7d, not \"" +
                               std::string(c.text) + "\"");
    }
  }
}

// "--" ends the options; what follows is a folder even when it looks like an option or an action.
TEST(CommandLine, TakesFoldersAfterTheEndOfOptionsAndShortOptions) {
  // Besides "--", the rows show that only the first word names the action: in "build verify help"
  // the other two are plain folders.
  const struct {
    const char* line;
    const char* release;
    const char* patch;
    bool quiet;
  } cases[] = {
      {"build -- -x patch", "-x", "patch", false},
      {"build rel -- -x", "rel", "-x", false},
      {"build -q -- --rev patch", "--rev", "patch", true},
      {"build rel patch -q", "rel", "patch", true},
      {"build -q rel -- -h", "rel", "-h", true},
      {"build verify help", "verify", "help", false},
  };
  for (const auto& c : cases) {
    const Command command = ParseCommandLine(Words(c.line));
    // ASSERT_EQ leaves the whole test, so the rows after a failing one are not run.
    ASSERT_EQ(command.What, Command::Action::Build) << c.line;
    EXPECT_EQ(command.Build.ReleaseDir, c.release) << c.line;
    EXPECT_EQ(command.Build.PatchDir, c.patch) << c.line;
    EXPECT_EQ(command.Build.Quiet, c.quiet) << c.line;
    // In the row "build -q -- --rev patch" the word --rev is the release folder, so it must not
    // set a revision as well.
    EXPECT_EQ(command.Build.Revision, std::nullopt) << c.line;
  }
  const Command verify = ParseCommandLine(Words("verify -q -- -h"));
  ASSERT_EQ(verify.What, Command::Action::Verify);
  // Before "--" the same word would ask for the short help.
  EXPECT_EQ(verify.Verify.Target, "-h");
  EXPECT_TRUE(verify.Verify.Quiet);
}

TEST(CommandLine, TakesTheLastValueOfAnOptionGivenTwiceAndEmptyValues) {
  // --jobs follows "--self=" closely: if the empty value took the next word instead, Self would
  // become "--jobs" and 3 would be left over as a third folder.
  const Command command =
      ParseCommandLine(Words("build rel patch --rev=7 --self x.exe --rev 8 --self= --jobs 3"));
  // The two values come in different spellings, --rev=7 and --rev 8, and the later one still wins.
  EXPECT_EQ(command.Build.Revision, 8);
  // An empty value counts as a value, so it takes back the x.exe given earlier.
  EXPECT_EQ(command.Build.Self, "");
  EXPECT_EQ(command.Build.Jobs, 3u);
  EXPECT_EQ(command.Build.ReleaseDir, "rel");
  EXPECT_EQ(command.Build.PatchDir, "patch");
}

// -h and "help ACTION": the options of the tool or of an action in short; --help: the manual.
TEST(CommandLine, HelpInShortOrInFull) {
  // The manual breaks the line after "Usage:", while the short helps go on behind it. The rows
  // below rely on this to tell the two forms apart, both in what a text starts with and in what it
  // lacks.
  const std::string manual = "Usage:\n  glintpost-publish build RELEASE_DIR PATCH_DIR [options]\n";
  const std::string tool =
      "Usage: glintpost-publish build RELEASE_DIR PATCH_DIR [options]\n"
      "       glintpost-publish verify PATCH_DIR_OR_URL [options]\n"
      "       glintpost-publish upload SERVED_DIR REMOTE [options]\n"
      "       glintpost-publish help [build | verify | upload]\n";
  const std::string build =
      "Usage: glintpost-publish build RELEASE_DIR PATCH_DIR [options]\n\nbuild: ";
  const std::string verify =
      "Usage: glintpost-publish verify PATCH_DIR_OR_URL [options]\n\nverify: ";
  const std::string upload =
      "Usage: glintpost-publish upload SERVED_DIR REMOTE [options]\n\nupload: ";
  const struct {
    const char* line;
    std::string start;  // what the text starts with
    const char* tells;  // an option it tells
    // For the help of one action this is an option of another one, such as --key for build or
    // --block-size for upload, which shows that the texts are not mixed.
    const char* lacks;  // what it leaves out
  } cases[] = {
      {"--help", manual, "--password-file FILE", "Usage: glintpost-publish build RELEASE_DIR"},
      {"build rel patch --help", manual, "--key KEY_FILE", "Usage: glintpost-publish verify"},
      {"verify --help", manual, "--rev N", "Usage: glintpost-publish verify"},
      {"-h", tool, "--version", "--rev"},
      {"help", tool, "--version", "--rev"},
      {"help build", build, "--block-size 1..9", "--key"},
      {"build -h", build, "--block-size 1..9", "--key"},
      {"build rel patch --rev 3 -h", build, "--password-file FILE", "--key"},
      {"build -q -h", build, "-q,--quiet", "--key"},
      {"help verify", verify, "--key KEY_FILE", "--rev"},
      {"verify -h", verify, "--key KEY_FILE", "--rev"},
      {"help upload", upload, "--keep-removed DURATION", "--rev"},
      {"upload -h", upload, "--rclone PATH", "--block-size"},
      {"upload --help", manual, "--keep-removed DURATION", "Usage: glintpost-publish upload"},
      {"help -h", "Usage: glintpost-publish help [build | verify | upload]\n\nhelp: ", "ACTION",
       "--rev"},
  };
  for (const auto& c : cases) {
    const Command command = ParseCommandLine(Words(c.line));
    ASSERT_EQ(command.What, Command::Action::Help) << c.line;
    const std::string& text = command.HelpText;
    // With position 0, rfind can match only at the very start of the text, so a result of 0 means
    // "starts with" and a miss gives npos.
    EXPECT_EQ(text.rfind(c.start, 0), 0u) << c.line << "\n" << text;
    EXPECT_NE(text.find(c.tells), std::string::npos) << c.line;
    // A plain search for a substring: with "--key" in this column, an option of build whose name
    // merely begins with --key would fail the row too.
    EXPECT_EQ(text.find(c.lacks), std::string::npos) << c.line;
    // The short help leaves the rules for names to the manual.
    EXPECT_EQ(text.find("Names: players' Windows") != std::string::npos, c.start == manual)
        << c.line;
  }
}

// Every option that an action's short help names, the manual names with the same value.
TEST(CommandLine, TheManualTellsEveryOptionOfTheShortHelps) {
  const std::string manual = ParseCommandLine(Words("--help")).HelpText;
  for (const char* action : {"build", "verify", "upload"}) {
    std::istringstream help(ParseCommandLine(Words(std::string("help ") + action)).HelpText);
    size_t options = 0;
    for (std::string line; std::getline(help, line);) {
      // Blank lines have no such position and are passed over, like lines whose text does not
      // begin with "--". From a line "  --rev N   text" the part "--rev N" is kept; without a gap
      // of two spaces, the length runs past the end and substr gives the rest of the line.
      const size_t start = line.find_first_not_of(' ');
      if (start == std::string::npos || line.compare(start, 2, "--") != 0) continue;
      // "--name VALUE" up to the gap before the description.
      const std::string option = line.substr(start, line.find("  ", start) - start);
      ++options;
      EXPECT_NE(manual.find(option), std::string::npos) << action << ": " << option;
    }
    // Keeps the test from passing without having compared anything, should the layout of the help
    // change so that no line is recognised as an option.
    EXPECT_GE(options, 4u) << action;
  }
}

TEST(CommandLine, RefusesWhatItCannotActOnWithTheReason) {
  // Many rows sit just outside a range: 0 and 10 for a block size of 1 to 9, 21 for a history of
  // at most 20, 257 for at most 256 jobs. 2147483648 is one more than a signed 32-bit number holds
  // and must be refused, not wrapped. Code page 1249 is inside 1 to 65535 but unknown, so its
  // message differs from that for 0.
  const struct {
    const char* line;
    // The whole sentence, with the rejected value quoted as it was typed, even when it is empty.
    const char* message;
  } cases[] = {
      {"", "no action: build, verify or upload"},
      {"publish rel patch", "unknown action \"publish\": build, verify or upload"},
      {"build rel", "build takes RELEASE_DIR and PATCH_DIR"},
      {"build rel patch extra", "build takes RELEASE_DIR and PATCH_DIR"},
      {"verify", "verify takes one PATCH_DIR or URL"},
      {"build rel patch --block-size 0", "--block-size takes a number from 1 to 9, not \"0\""},
      {"build rel patch --block-size 10", "--block-size takes a number from 1 to 9, not \"10\""},
      {"build rel patch --rev -1", "--rev takes a number from 0 to 2147483647, not \"-1\""},
      {"build rel patch --rev 2147483648",
       "--rev takes a number from 0 to 2147483647, not \"2147483648\""},
      {"build rel patch --rev x", "--rev takes a number from 0 to 2147483647, not \"x\""},
      {"build rel patch --jobs 0", "--jobs takes a number from 1 to 256, not \"0\""},
      {"build rel patch --delta-history 21",
       "--delta-history takes a number from 0 to 20, not \"21\""},
      {"build rel patch --mod-hosts 2", "--mod-hosts takes a number from 0 to 1, not \"2\""},
      {"build rel patch --code-page 1249", "--code-page 1249 is no code page known here"},
      {"build rel patch --rev", "--rev needs a value"},
      {"build rel patch --force=1", "--force takes no value"},
      {"build rel patch --frobnicate", "build has no option --frobnicate"},
      {"verify patch --rev 3", "verify has no option --rev"},
      {"build rel patch --critical=", "--critical needs a pattern"},
      {"build rel patch --sign k.key --password-file=", "--password-file needs a file"},
      {"build rel patch --password-file pass",
       "--password-file is the password of the key of --sign, which is not given"},
      {"build rel patch --host 192.0.2.300=login",
       "--host takes IP=NAME with an IPv4 or IPv6 address, not \"192.0.2.300=login\""},
      {"build rel patch --host loginhost",
       "--host takes IP=NAME with an IPv4 or IPv6 address, "
       "not \"loginhost\""},
      // The launcher refuses these addresses: the tool publishes none of them.
      {"build rel patch --host 01.2.3.4=login",
       "--host takes IP=NAME with an IPv4 or IPv6 address, not \"01.2.3.4=login\""},
      {"build rel patch --host 1:::2=login",
       "--host takes IP=NAME with an IPv4 or IPv6 address, not \"1:::2=login\""},
      {"build rel patch --host fe80::1%eth0=login",
       "--host takes IP=NAME with an IPv4 or IPv6 address, not \"fe80::1%eth0=login\""},
      {"build rel patch --host 192.0.2.1=",
       "--host takes IP=NAME with a host name of letters, "
       "digits, \"-\", \"_\" and \".\", not \"192.0.2.1=\""},
      {"build rel patch --host 192.0.2.1=a|b",
       "--host takes IP=NAME with a host name of "
       "letters, digits, \"-\", \"_\" and \".\", not "
       "\"192.0.2.1=a|b\""},
      // Options that are no option of the action, by name.
      {"build rel patch -x", "build has no option -x"},
      {"build -qx rel patch", "build has no option -x"},
      {"build --frobnicate=3 rel patch", "build has no option --frobnicate"},
      {"verify -z patch", "verify has no option -z"},
      {"verify patch --version", "verify has no option --version"},
      {"--frobnicate", "glintpost-publish has no option --frobnicate"},
      {"-x build rel patch", "glintpost-publish has no option -x"},
      // Values missing or given to a flag.
      {"build rel patch --host", "--host needs a value"},
      {"build rel patch --critical", "--critical needs a value"},
      {"verify patch --key", "--key needs a value"},
      {"verify patch --jobs", "--jobs needs a value"},
      {"build rel patch --quiet=1", "--quiet takes no value"},
      {"verify patch --quiet=true", "--quiet takes no value"},
      {"build rel patch --keep-old=", "--keep-old takes no value"},
      {"build rel patch --sign=", "--sign needs a secret key file"},
      {"verify patch --key=", "--key needs a public key file"},
      {"build rel patch --rev=", "--rev takes a number from 0 to 2147483647, not \"\""},
      {"verify patch --code-page 0", "--code-page takes a number from 1 to 65535, not \"0\""},
      {"verify patch --jobs 257", "--jobs takes a number from 1 to 256, not \"257\""},
      // An action without its folders, or with more; after "--" all are folders.
      {"build", "build takes RELEASE_DIR and PATCH_DIR"},
      {"build -q", "build takes RELEASE_DIR and PATCH_DIR"},
      {"build -- -x", "build takes RELEASE_DIR and PATCH_DIR"},
      {"build rel patch -- --rev 3", "build takes RELEASE_DIR and PATCH_DIR"},
      {"verify a b", "verify takes one PATCH_DIR or URL"},
      {"verify -q", "verify takes one PATCH_DIR or URL"},
      {"verify -- -h -q", "verify takes one PATCH_DIR or URL"},
      {"help frob", "unknown action \"frob\": build, verify or upload"},
      {"help build verify", "help takes one action: build, verify or upload"},
      {"upload srv", "upload takes SERVED_DIR and REMOTE"},
      {"upload srv s3:b/p extra", "upload takes SERVED_DIR and REMOTE"},
      {"upload srv s3:b/p --rev 3", "upload has no option --rev"},
      {"upload srv s3:b/p --keep-removed", "--keep-removed needs a value"},
      {"upload srv s3:b/p --rclone=", "--rclone needs a program"},
      {"upload srv s3:b/p --key k.pub",
       "--key checks the signature that --verify fetches, which is not given"},
      {"upload srv s3:b/p --verify s3:b/p",
       "--verify takes an http:// or https:// URL, not \"s3:b/p\""},
      {"rel build patch", "unknown action \"rel\": build, verify or upload"},
  };
  for (const auto& c : cases) {
    try {
      ParseCommandLine(Words(c.line));
      // Reached only if the parser returned; without this an accepted line would pass unnoticed.
      // An exception of another type is not caught below, and GoogleTest then reports the test as
      // failed.
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const EUsage& e) {
      EXPECT_EQ(e.Message, c.message) << c.line;
    }
  }
}

}  // namespace
