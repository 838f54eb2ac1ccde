#include "tools/publish/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/publish/PublishErrors.h"

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST(CommandLine, ReadsEveryBuildOption) {
  const Command command = ParseCommandLine(Words(
      "build rel patch --rev 42 --force --keep-old --self launcher.exe --critical system/*.exe "
      "--critical=**/*.dll --host 192.0.2.10=loginhost --host=2001:db8::1=auth.example "
      "--mod-hosts 0 --block-size 3 --code-page 932 --jobs 4 --quiet --backups --sign k.key "
      "--password-file=pass"));
  ASSERT_EQ(command.What, Command::Action::Build);
  const BuildOptions& b = command.Build;
  EXPECT_EQ(b.ReleaseDir, "rel");
  EXPECT_EQ(b.PatchDir, "patch");
  EXPECT_EQ(b.Revision, 42);
  EXPECT_TRUE(b.Force);
  EXPECT_TRUE(b.KeepOld);
  EXPECT_TRUE(b.Backups);
  EXPECT_EQ(b.Self, "launcher.exe");
  EXPECT_EQ(b.Critical, (std::vector<std::string>{"system/*.exe", "**/*.dll"}));
  EXPECT_EQ(b.Hosts,
            (std::vector<HostEntry>{{"192.0.2.10", "loginhost"}, {"2001:db8::1", "auth.example"}}));
  EXPECT_EQ(b.ModHosts, false);
  EXPECT_EQ(b.BlockSize, 3);
  EXPECT_EQ(b.CodePage, 932u);
  EXPECT_EQ(b.Jobs, 4u);
  EXPECT_TRUE(b.Quiet);
  EXPECT_EQ(b.SecretKey, "k.key");
  EXPECT_EQ(b.PasswordFile, "pass");
}

TEST(CommandLine, DefaultsFollowTheReleaseAndTheMachine) {
  const Command command = ParseCommandLine(Words("build rel patch"));
  const BuildOptions& b = command.Build;
  EXPECT_EQ(b.Revision, std::nullopt);
  EXPECT_EQ(b.ModHosts, std::nullopt);
  EXPECT_EQ(b.BlockSize, 9);
  EXPECT_EQ(b.CodePage, 1252u);
  EXPECT_GE(b.Jobs, 1u);
  EXPECT_FALSE(b.Force || b.KeepOld || b.Backups || b.Quiet);
  EXPECT_EQ(b.Self, "");
}

TEST(CommandLine, ReadsVerifyHelpAndVersion) {
  const Command verify =
      ParseCommandLine(Words("verify http://127.0.0.1:8080/upd/patch/ --jobs 2"));
  ASSERT_EQ(verify.What, Command::Action::Verify);
  EXPECT_EQ(verify.Verify.Target, "http://127.0.0.1:8080/upd/patch/");
  EXPECT_EQ(verify.Verify.Jobs, 2u);
  EXPECT_EQ(ParseCommandLine(Words("--help")).What, Command::Action::Help);
  EXPECT_EQ(ParseCommandLine(Words("build a b --help")).What, Command::Action::Help);
  EXPECT_EQ(ParseCommandLine(Words("--version")).What, Command::Action::Version);
}

TEST(CommandLine, RefusesWhatItCannotActOnWithTheReason) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"", "no action: build or verify"},
      {"publish rel patch", "unknown action \"publish\": build or verify"},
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
  };
  for (const auto& c : cases) {
    try {
      ParseCommandLine(Words(c.line));
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const EUsage& e) {
      EXPECT_EQ(e.Message, c.message) << c.line;
    }
  }
}

}  // namespace
