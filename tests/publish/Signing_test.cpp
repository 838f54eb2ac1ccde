// Signed publishing, checked against Debian's minisign in both directions.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ListSignature.h"
#include "engine/Minisign.h"
#include "tests/TestKeys.h"
#include "tests/publish/PublishFixture.h"
#include "tools/publish/common/PublishErrors.h"
#include "tools/publish/verify/Verify.h"

namespace {

namespace fs = std::filesystem;

// Publishes a small two-file release with a signed list and checks it from both sides: the
// minisign command reads what the tool signed, and the launcher's check and verify read what
// minisign signed. The fixture only fills the release folder, so nothing is published until a test
// calls Build or runs the tool. Tests then put the package and the signature beside it before
// LauncherCheck, VerifyProblems or the shell. The revision travels in the signature's trusted
// comment, so a signature that is sound but names no revision must fail too.
class SigningTest : public PublishTest {
 protected:
  void SetUp() override {
    Put("Glintpost.exe", "launcher");
    Put("data/a.dat", std::string(50000, 'a'));
  }

  // Only the secret key is added to the fixture's options. A test that publishes over a list whose
  // signature is missing or fails must set Revision itself.
  BuildOptions Signed(const std::string& key = TestKeyFile("list.key")) const {
    BuildOptions options = Options();
    options.SecretKey = key;
    return options;
  }

  std::string Package() const { return Patch() + "/files.lst.bz2"; }
  std::string Signature() const { return Package() + ".minisig"; }

  // The problems that verify --key finds, over HTTP or in the folder.
  std::vector<std::string> VerifyProblems(const std::string& key, bool overHttp) const {
    // A signature that is missing or does not fit comes back as a line in Problems. A file that is
    // no public key makes Verify throw instead, which the test of foreign signatures relies on.
    VerifyOptions options;
    options.Target = overHttp ? PatchUrl() : Patch();
    options.PublicKey = key;
    options.Quiet = true;
    return Verify(options, false).Problems;
  }

  // What a launcher with the test key makes of the published list and signature.
  int32_t LauncherCheck(int32_t known = -1) const {
    // The result is the revision that the signature vouches for, and a refusal is thrown as
    // ESignatureError. A known revision equal to the signed one must still pass: LauncherCheck(2)
    // on revision 2 gives 2.
    const std::string package = ReadFileBytes(Package());
    return CheckListSignature(TestPublicKey("list"), ReadFileBytes(Signature()), package.data(),
                              package.size(), known);
  }

  // Only builds the command text; the caller hands it to Shell. Each run overwrites minisign.out,
  // so a test must read that file before its next minisign call. The arguments go in unquoted, so
  // callers quote their own paths.
  std::string Minisign(const std::string& arguments) const {
    return "minisign " + arguments + " >'" + (Dir / "minisign.out") + "' 2>&1";
  }
};

TEST_F(SigningTest, ASignedPublishVerifiesWithMinisignAndTheLauncher) {
  Build(Signed());
  // With -H minisign accepts only a prehashed signature, so this also pins the format that the
  // tool writes.
  EXPECT_EQ(Shell(Minisign("-V -H -p '" + TestKeyFile("list.pub") + "' -m '" + Package() + "'")), 0)
      << ReadFileBytes(Dir / "minisign.out");
  // On success minisign prints the trusted comment. The tab before rev shows that the revision is
  // a field of its own after others, not the whole comment.
  EXPECT_NE(ReadFileBytes(Dir / "minisign.out").find("\trev:1"), std::string::npos);
  EXPECT_EQ(LauncherCheck(), 1);
  EXPECT_EQ(VerifyProblems(TestKeyFile("list.pub"), false), std::vector<std::string>{});
  EXPECT_EQ(VerifyProblems(TestKeyFile("list.pub"), true), std::vector<std::string>{});

  // The next publish signs its own list, and leaves no temporary file.
  Put("data/a.dat", "changed");
  Build(Signed());
  // The changed file made this revision 2, and a launcher that already knows revision 2 must still
  // accept it.
  EXPECT_EQ(LauncherCheck(2), 2);
  for (const auto& [path, state] : Snapshot(Patch()))
    EXPECT_EQ(path.find("publish-tmp"), std::string::npos) << path;
}

TEST_F(SigningTest, AnUnchangedSignedReleaseIsPublishedAgainOnlyWhenItsSignatureFails) {
  Build(Signed());
  const auto before = Snapshot(Patch());
  // Same files, same key and a signature that verifies: only then is there nothing to do, and the
  // snapshot shows that no file was touched.
  EXPECT_TRUE(Build(Signed()).Unchanged);
  ExpectUnchanged(Patch(), before, "an unchanged signed release");
  // A signature that no longer verifies is no published release: it is signed again.
  WriteFileBytes(Signature(), TestSignature("list", "other bytes", "rev:1"));
  // The signature put in place covers other bytes, so it cannot vouch for the list's revision 1
  // and the tool will not count on from it. The next revision is therefore given by hand.
  BuildOptions options = Signed();
  options.Revision = 2;
  const PublishSummary summary = Build(options);
  // The release files are the same as before, so the failing signature alone makes this a new
  // publish.
  EXPECT_FALSE(summary.Unchanged);
  EXPECT_EQ(LauncherCheck(), 2);
}

TEST_F(SigningTest, ListsSignedWithMinisignAreReadByTheLauncher) {
  Build(Options());
  // Without -x minisign writes to the signed file's name plus .minisig, which is the path
  // Signature() returns. Each signing below replaces the one before.
  const std::string sign = "-S -s '" + TestKeyFile("list.key") + "' -m '" + Package() + "'";
  ASSERT_EQ(Shell(Minisign(sign + " -t 'rev:1'")), 0) << ReadFileBytes(Dir / "minisign.out");
  EXPECT_EQ(LauncherCheck(), 1);
  // With -l minisign signs the file itself and not its hash. The launcher has to read both kinds,
  // and find rev as the third tab-separated field as well as on its own.
  ASSERT_EQ(Shell(Minisign(sign + " -l -t 'timestamp:1\tfile:files.lst.bz2\trev:1'")), 0);
  EXPECT_FALSE(ParseSignature(ReadFileBytes(Signature())).Prehashed);
  EXPECT_EQ(LauncherCheck(), 1);
  EXPECT_EQ(VerifyProblems(TestKeyFile("list.pub"), false), std::vector<std::string>{});

  // minisign's own trusted comment carries no revision.
  ASSERT_EQ(Shell(Minisign(sign)), 0);
  // Key and bytes are right here, so the missing revision is the only ground for refusal.
  EXPECT_THROW(LauncherCheck(), ESignatureError);
  const auto problems = VerifyProblems(TestKeyFile("list.pub"), false);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("names no revision"), std::string::npos) << problems[0];
}

TEST_F(SigningTest, VerifyReportsAMissingOrForeignSignature) {
  Build(Options());
  for (bool overHttp : {false, true}) {
    const auto problems = VerifyProblems(TestKeyFile("list.pub"), overHttp);
    ASSERT_EQ(problems.size(), 1u) << overHttp;
    // A search from the end that may start only at position 0 finds a prefix and nothing else, so
    // the problem has to begin with the signature's name.
    EXPECT_EQ(problems[0].rfind("files.lst.bz2.minisig: ", 0), 0u) << problems[0];
  }
  // The first signed publish over an unsigned list is told its revision.
  BuildOptions foreign = Signed(TestKeyFile("other.key"));
  foreign.Revision = 2;
  Build(foreign);
  const auto problems = VerifyProblems(TestKeyFile("list.pub"), true);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("signed by another key"), std::string::npos) << problems[0];
  // A secret key file given as the public key is an error of the call, not a problem of the
  // published folder, so it is thrown.
  EXPECT_THROW(VerifyProblems(TestKeyFile("list.key"), false), ESignatureError);
}

TEST_F(SigningTest, ASignedListNeverGoesBack) {
  BuildOptions options = Signed();
  options.Revision = 5;
  Build(options);
  options.Revision = 4;
  // Force is set to show that it does not lift this rule: 4 after a signed 5 is still a usage
  // error.
  options.Force = true;
  try {
    Build(options);
    ADD_FAILURE() << "a lower signed revision is published";
  } catch (const EUsage& e) {
    // The advice counts from the published revision: 5 is out, so 6 is the lowest that may follow.
    EXPECT_NE(e.Message.find("publish the old release as a new revision (6 or higher)"),
              std::string::npos)
        << e.Message;
  }
  EXPECT_EQ(LauncherCheck(), 5);
  // An unsigned publish over a signed one is refused; with --force it is told that launchers with
  // a key refuse it.
  Put("data/a.dat", "changed");
  EXPECT_THROW(Build(Options()), ERefused);
  EXPECT_EQ(LauncherCheck(), 5);
  BuildOptions plainOptions = Options();
  plainOptions.Force = true;
  const PublishSummary plain = Build(plainOptions);
  ASSERT_EQ(plain.Warnings.size(), 1u);
  EXPECT_NE(plain.Warnings[0].find("left from a signed publish"), std::string::npos);
  // The list has changed under a signature made for the earlier one, so the launcher's check fails
  // as the warning foretold.
  EXPECT_THROW(LauncherCheck(), ESignatureError);
}

TEST_F(SigningTest, EncryptedKeysTakeTheirPasswordAndAWrongOneWritesNothing) {
  // minisign asks for the password twice; it reads it from its input when that is no terminal.
  ASSERT_EQ(Shell("cd '" + (Dir / "") + "' && printf 'a long password\\na long password\\n' | " +
                  Minisign("-G -p e.pub -s e.key")),
            0)
      << ReadFileBytes(Dir / "minisign.out");
  // The key is named relative to Dir, where minisign has just made it and where RunTool starts the
  // tool.
  const std::string build = "build '" + Release() + "' '" + Patch() + "' --quiet --sign e.key";
  const ToolRun wrong = RunTool(Dir, build, "GLINTPOST_SIGN_PASSWORD='not it'");
  EXPECT_EQ(wrong.Status, 2);
  EXPECT_NE(wrong.Err.find("e.key: wrong password for the secret key"), std::string::npos)
      << wrong.Err;
  // Nothing was published before, so even an empty patch folder would show that the tool began
  // writing ahead of unlocking the key.
  EXPECT_FALSE(fs::exists(Patch()));
  const ToolRun none = RunTool(Dir, build);
  EXPECT_EQ(none.Status, 2);
  EXPECT_NE(none.Err.find("set GLINTPOST_SIGN_PASSWORD"), std::string::npos) << none.Err;
  EXPECT_FALSE(fs::exists(Patch()));

  const ToolRun right = RunTool(Dir, build, "GLINTPOST_SIGN_PASSWORD='a long password'");
  EXPECT_EQ(right.Status, 0) << right.Err;
  EXPECT_EQ(Shell(Minisign("-V -p '" + (Dir / "e.pub") + "' -m '" + Package() + "'")), 0)
      << ReadFileBytes(Dir / "minisign.out");

  // A password file comes before the environment.
  Put("data/a.dat", "changed");
  // The newline that ends the file is not part of the password, or the key would not open with it.
  WriteFileBytes(Dir / "password", "a long password\n");
  fs::permissions(Dir / "password", fs::perms::owner_read);
  // The environment holds a wrong password on purpose: the run can succeed only if the file is the
  // one used.
  const ToolRun fromFile =
      RunTool(Dir, build + " --password-file password", "GLINTPOST_SIGN_PASSWORD='not it'");
  EXPECT_EQ(fromFile.Status, 0) << fromFile.Err;
  EXPECT_EQ(Shell(Minisign("-V -p '" + (Dir / "e.pub") + "' -m '" + Package() + "'")), 0)
      << ReadFileBytes(Dir / "minisign.out");
  EXPECT_NE(ReadFileBytes(Dir / "minisign.out").find("\trev:2"), std::string::npos);
  EXPECT_EQ(fromFile.Err.find("deriving the key"), std::string::npos) << fromFile.Err;

  // The seconds of the key derivation are told, unless quiet.
  Put("data/a.dat", "changed again");
  const std::string loud = "build '" + Release() + "' '" + Patch() + "' --sign e.key";
  const ToolRun told = RunTool(Dir, loud, "GLINTPOST_SIGN_PASSWORD='a long password'");
  EXPECT_EQ(told.Status, 0) << told.Err;
  // The whole error output is compared, so any further message in a run without --quiet fails
  // here.
  EXPECT_EQ(told.Err,
            "glintpost-publish: deriving the key from the password (takes a few seconds)\n");
}

}  // namespace
