/*
 * Publishes a release of three files, spoils the published folder in one way per case, and
 * compares what Verify reports with the exact texts expected. Most tests are tables whose loop
 * puts the folder in a known state, applies the case's change and then checks the folder by path,
 * over HTTP, or both. The two routes look at the same folder, so one change serves both checks.
 * Findings about the list and its packages are expected in Problems, files the list does not name
 * in Unlisted, and a target that cannot be reached at all as an exception.
 */
#include "tools/publish/verify/Verify.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/TestKeys.h"
#include "tests/publish/PublishFixture.h"
#include "util/Exceptions.h"

namespace {

namespace fs = std::filesystem;

// SetUp leaves a complete published release behind, and the tests then alter only copies that
// PublishRelease can make again from the release folder. A test that changes the release folder
// itself has to put the file back before it publishes again.
class VerifyTest : public PublishTest {
 protected:
  void PublishRelease() {
    // Removing the whole folder undoes whatever a case did to it: changed packages, deleted ones
    // and extra files alike. Building over the old folder could leave some of that for the next
    // case.
    fs::remove_all(Patch());
    BuildOptions options = Options();
    options.Self = "launcher.exe";
    Build(options);
  }

  void SetUp() override {
    Put("launcher.exe", PseudoRandomBytes(3000, 1));
    // The pseudo-random half hardly shrinks under bzip2, so the package stays far larger than the
    // 5000 bytes after which some cases break off the transfer. The run of one letter nearly
    // vanishes in it.
    Put("data/maps.dat", PseudoRandomBytes(100000, 2) + std::string(100000, 'm'));
    Put("data/small.txt", "small");
    PublishRelease();
  }

  VerifySummary Check(bool overHttp) {
    VerifyOptions options;
    options.Target = overHttp ? PatchUrl() : Patch();
    // Two jobs may finish in either order, yet the tests compare Problems as an ordered vector.
    // They therefore also hold Verify to a fixed order of its findings.
    options.Jobs = 2;
    return Verify(options, false);
  }

  std::string Package(const std::string& path) { return Patch() + "/" + path + ".bz2"; }
  // Reads the size at the moment of the call. The case tables call it while they are being built,
  // before any damage is done, so their expected texts hold the published size, and "truncated
  // package" can expect that size minus 8.
  std::string Size(const std::string& path) { return std::to_string(fs::file_size(Package(path))); }

  // Publishes a list that says of the entry for path what changeLine makes of its line.
  void ChangeListLine(const std::string& path,
                      const std::function<std::string(std::string)>& changeLine) {
    // The text comes from the plain files.lst, but only files.lst.bz2 is rewritten below, so the
    // plain file keeps the published text.
    std::string text = ReadFileBytes(Patch() + "/files.lst");
    // The path must be spelled as in the list, with backslashes, as in "data\small.txt". If it is
    // not found, start is npos and substr throws std::out_of_range, so a misspelled path cannot
    // pass unnoticed.
    const size_t start = text.find(path + "|");
    const size_t end = text.find("\r\n", start);
    // The line goes to changeLine without its "\r\n", so a change may append to it and the line
    // end still follows.
    text.replace(start, end - start, changeLine(text.substr(start, end - start)));
    WriteFileBytes(Patch() + "/files.lst.bz2", Compress(text));
  }
};

TEST_F(VerifyTest, APublishedReleaseHoldsLocallyAndOverHttp) {
  for (bool overHttp : {false, true}) {
    const VerifySummary summary = Check(overHttp);
    // The launcher's own package counts like the others: launcher.exe, data/maps.dat and
    // data/small.txt make 3.
    EXPECT_EQ(summary.Packages, 3u);
    EXPECT_EQ(summary.Problems, std::vector<std::string>{}) << overHttp;
  }
}

TEST_F(VerifyTest, ReportsEveryDamageWithTheEntrysPathLocallyAndOverHttp) {
  const std::string maps = "data/maps.dat", small = "data/small.txt";
  const std::string digest = Md5Hex("small");
  // Expected over HTTP only, and only after a digest that differs; a differing size gets no such
  // hint, as "damaged self package" shows with both findings side by side.
  const std::string stale = " (it may be an old copy that a cache keeps)";
  const struct {
    const char* what;
    std::function<void()> damage;
    std::vector<std::string> local;
    std::vector<std::string> http;  // when it differs
  } cases[] = {
      {"flipped byte",
       [&] {
         std::string bytes = ReadFileBytes(Package(maps));
         // Flipping one bit keeps the length, so no finding about the size is expected beside the
         // one about the bzip2 data.
         bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x10);
         WriteFileBytes(Package(maps), bytes);
       },
       {maps + ": the package is no clean bzip2 stream: its bzip2 data is damaged (error -4)"},
       {}},
      {"truncated package",
       [&] { fs::resize_file(Package(maps), fs::file_size(Package(maps)) - 8); },
       {maps + ": the package has " + std::to_string(std::stoull(Size(maps)) - 8) +
            " bytes, the list says " + Size(maps),
        maps + ": the package is no clean bzip2 stream: the package ends before its bzip2 "
               "stream does"},
       {}},
      {"bytes after the stream",
       [&] { WriteFileBytes(Package(small), ReadFileBytes(Package(small)) + "xx"); },
       {small + ": the package has " + std::to_string(std::stoull(Size(small)) + 2) +
            " bytes, the list says " + Size(small),
        small + ": the package is no clean bzip2 stream: there are bytes after the end of its "
                "bzip2 stream (error -1)"},
       {}},
      {"wrong size",
       [&] {
         ChangeListLine("data\\small.txt", [&](const std::string& line) {
           // Replaces the last field alone: "data\small.txt|DIGEST|SIZE" becomes
           // "data\small.txt|DIGEST|99". The package and its digest still agree, which leaves the
           // size as the single finding.
           return line.substr(0, line.rfind('|')) + "|99";
         });
       },
       {small + ": the package has " + Size(small) + " bytes, the list says 99"},
       {}},
      {"wrong digest",
       [&] {
         ChangeListLine("data\\small.txt", [&](std::string line) {
           // 32 zeros take the place of 32 hex digits, so the line keeps the form of an entry and
           // it is the comparison of digests that fails.
           return line.replace(line.find(digest), 32, std::string(32, '0'));
         });
       },
       {small + ": the contents have MD5 " + digest + ", the list says " + std::string(32, '0')},
       {small + ": the contents have MD5 " + digest + ", the list says " + std::string(32, '0') +
        stale}},
      {"missing package",
       [&] { fs::remove(Package(small)); },
       {small + ": the package " + small + ".bz2 is missing"},
       {small + ": cannot fetch " + PatchUrl() + small + ".bz2: HTTP 404 Not Found"}},
      {"damaged self package",
       [&] { WriteFileBytes(Package("launcher.exe"), Compress("another launcher")); },
       {"launcher.exe: the package has " + std::to_string(Compress("another launcher").size()) +
            " bytes, the list says " + Size("launcher.exe"),
        "launcher.exe: the contents have MD5 " + Md5Hex("another launcher") + ", the list says " +
            Md5Hex(ReadFileBytes(Release() + "/launcher.exe"))},
       {"launcher.exe: the package has " + std::to_string(Compress("another launcher").size()) +
            " bytes, the list says " + Size("launcher.exe"),
        "launcher.exe: the contents have MD5 " + Md5Hex("another launcher") + ", the list says " +
            Md5Hex(ReadFileBytes(Release() + "/launcher.exe")) + stale}},
      {"line that is no entry",
       [&] {
         // A fourth field makes the line unusable as an entry. The finding quotes it as the list
         // spells it, with a backslash, while findings about packages use forward slashes.
         ChangeListLine("data\\small.txt", [&](const std::string& line) { return line + "|x"; });
       },
       {"files.lst [files_normal] \"data\\small.txt|" + digest + "|" + Size(small) +
        "|x\": not PATH|MD5|SIZE"},
       {"files.lst [files_normal] \"data\\small.txt|" + digest + "|" + Size(small) +
        "|x\": not PATH|MD5|SIZE"}},
      {"damaged list",
       [&] { WriteFileBytes(Patch() + "/files.lst.bz2", Compress("x").substr(0, 12)); },
       {"files.lst.bz2: the package ends before its bzip2 stream does"},
       {}},
      {"missing list",
       [&] { fs::remove(Patch() + "/files.lst.bz2"); },
       {"files.lst.bz2: missing"},
       {"files.lst.bz2: cannot fetch " + PatchUrl() + "files.lst.bz2: HTTP 404 Not Found"}},
  };
  for (const auto& c : cases) {
    // Publishing comes before the damage, so even a list that the previous case deleted is back.
    // The damage then stays in place for both checks.
    PublishRelease();
    c.damage();
    EXPECT_EQ(Check(false).Problems, c.local) << c.what;
    // An empty http vector means the same findings as locally, so a case in this table cannot
    // expect silence over HTTP alone.
    EXPECT_EQ(Check(true).Problems, c.http.empty() ? c.local : c.http) << c.what << ", over HTTP";
  }
}

TEST_F(VerifyTest, ReportsWhatFailsEveryLauncherRunInTheListsSettingsAndHosts) {
  // Has to equal, byte for byte, the section with which Build starts the list, because the loop
  // below cuts off exactly this many bytes.
  const std::string settings = "[settings]\r\nRev|1\r\nModHosts|0\r\n[/settings]\r\n";
  // Gives the settings followed by a hosts section. The ModHosts value decides whether the host
  // lines matter: a bare "loginhost" is a finding with 1 and passes with 0.
  auto withHosts = [](const std::string& modHosts, const std::string& hosts) {
    return "[settings]\r\nRev|1\r\nModHosts|" + modHosts + "\r\n[/settings]\r\n[hosts]\r\n" +
           hosts + "[/hosts]\r\n";
  };
  const struct {
    const char* what;
    std::string newSettings;
    std::vector<std::string> problems;
  } cases[] = {
      {"no Rev",
       "[settings]\r\nModHosts|0\r\n[/settings]\r\n",
       {"files.lst [settings]: no Rev, which every launcher run needs"}},
      {"no ModHosts",
       "[settings]\r\nRev|1\r\n[/settings]\r\n",
       {"files.lst [settings]: no ModHosts, which every launcher run needs"}},
      {"ModHosts no number",
       "[settings]\r\nRev|1\r\nModHosts|yes\r\n[/settings]\r\n",
       {"files.lst [settings]: ModHosts \"yes\" is no number"}},
      {"no settings",
       "",
       {"files.lst [settings]: no Rev, which every launcher run needs",
        "files.lst [settings]: no ModHosts, which every launcher run needs"}},
      {"a host without an address",
       withHosts("1", "192.0.2.10|loginhost\r\nloginhost\r\n"),
       {"files.lst [hosts] \"loginhost\": not IP|NAME, which the launcher cannot merge"}},
      {"a host line of bars",
       withHosts("1", "||\r\n"),
       {"files.lst [hosts] \"||\": not IP|NAME, which the launcher cannot merge"}},
      {"hosts that are no address and host name",
       withHosts("1", "192.0.2.1.5|loginhost\r\n192.0.2.10|login host\r\n"),
       {"files.lst [hosts] \"192.0.2.1.5|loginhost\": no IPv4 or IPv6 address and host name "
        "(letters, digits, \"-\", \"_\" and \".\"), which the launcher refuses",
        "files.lst [hosts] \"192.0.2.10|login host\": no IPv4 or IPv6 address and host name "
        "(letters, digits, \"-\", \"_\" and \".\"), which the launcher refuses"}},
      {"hosts that are merged", withHosts("1", "192.0.2.10|loginhost\r\n"), {}},
      {"hosts that are not merged", withHosts("0", "loginhost\r\n"), {}},
  };
  for (const auto& c : cases) {
    PublishRelease();
    const std::string text = ReadFileBytes(Patch() + "/files.lst");
    // rfind with position 0 can match only at the very start, so this checks a prefix. It is an
    // ASSERT because otherwise the substr below would cut into the wrong text and every later
    // comparison would mislead.
    ASSERT_EQ(text.rfind(settings, 0), 0u) << text;
    WriteFileBytes(Patch() + "/files.lst.bz2",
                   Compress(c.newSettings + text.substr(settings.size())));
    EXPECT_EQ(Check(false).Problems, c.problems) << c.what;
  }
}

// A missing folder or a refused connection ends in EInOutError. A folder or server that is there
// but has no list gives an ordinary finding in Problems instead, as "missing list" above expects.
TEST_F(VerifyTest, AFolderOrServerThatCannotBeReachedIsAnInputOutputErrorSayingWhy) {
  VerifyOptions options;
  options.Jobs = 1;
  const struct {
    std::string target;
    std::string message;
  } cases[] = {
      {Dir / "nowhere", "PATCH_DIR \"" + (Dir / "nowhere") + "\" is no folder"},
      // Nothing listens on port 1.
      {"http://127.0.0.1:1/upd/patch/",
       "Cannot fetch http://127.0.0.1:1/upd/patch/files.lst.bz2: Connection refused"},
  };
  for (const auto& c : cases) {
    options.Target = c.target;
    try {
      Verify(options, false);
      // Reached only if Verify returns normally; without it a missing exception would let the case
      // pass.
      ADD_FAILURE() << c.target << " verified";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
}

TEST_F(VerifyTest, APackageThatCannotBeFetchedIsOneProblemSayingWhyAndVerificationGoesOn) {
  const std::string maps = "data/maps.dat", small = "data/small.txt";
  const struct {
    const char* what;
    std::string marker;  // beside the package on the test server: how it misbehaves
    std::string contents;
    std::string reason;
  } cases[] = {
      {"not found", ".fault", "status 404", "HTTP 404 Not Found"},
      {"server error", ".fault", "status 500", "HTTP 500 Internal Server Error"},
      {"service unavailable", ".fault", "status 503", "HTTP 503 Service Unavailable"},
      {"reset before the answer", ".reset", "", "Recv failure: Connection reset by peer"},
      {"reset in the body", ".fault", "reset 5000", "Recv failure: Connection reset by peer"},
      {"cut short", ".fault", "cut 5000",
       "transfer closed with " + std::to_string(std::stoull(Size(maps)) - 5000) +
           " bytes remaining to read"},
  };
  for (const auto& c : cases) {
    // The marker's name is the package's full name plus the suffix, for example
    // data/maps.dat.bz2.fault holding "status 404".
    WriteFileBytes(Package(maps) + c.marker, c.contents);
    // A second failure, later in the list, shows that Verify goes on after the first one and keeps
    // the list's order.
    fs::remove(Package(small));
    const VerifySummary summary = Check(true);
    EXPECT_EQ(summary.Problems,
              (std::vector<std::string>{
                  maps + ": cannot fetch " + PatchUrl() + maps + ".bz2: " + c.reason,
                  small + ": cannot fetch " + PatchUrl() + small + ".bz2: HTTP 404 Not Found"}))
        << c.what;
    // Packages that could not be fetched are counted too: 3, although two of them failed.
    EXPECT_EQ(summary.Packages, 3u) << c.what;
    fs::remove(Package(maps) + c.marker);
    // Brings back the small package deleted above. The "cut short" text was worked out from the
    // first publish, so it relies on each publish giving the maps package the same size.
    PublishRelease();
  }
}

TEST_F(VerifyTest, AListThatCannotBeFetchedSaysWhy) {
  const std::string list = "files.lst.bz2";
  const struct {
    const char* what;
    std::string marker;
    std::string contents;
    std::string reason;
  } cases[] = {
      {"server error", ".fault", "status 500", "HTTP 500 Internal Server Error"},
      {"forbidden", ".fault", "status 403", "HTTP 403 Forbidden"},
      {"cut short", ".fault", "cut 10",
       "transfer closed with " + std::to_string(fs::file_size(Patch() + "/" + list) - 10) +
           " bytes remaining to read"},
  };
  for (const auto& c : cases) {
    WriteFileBytes(Patch() + "/" + list + c.marker, c.contents);
    // Exactly one finding is expected, since without the list there are no packages to go through.
    EXPECT_EQ(Check(true).Problems, std::vector<std::string>{list + ": cannot fetch " + PatchUrl() +
                                                             list + ": " + c.reason})
        << c.what;
    // This test does not publish again between cases, so the marker has to go or it would spoil
    // the next case's answer.
    fs::remove(Patch() + "/" + list + c.marker);
  }
}

TEST_F(VerifyTest, ReportsTheFolderFilesThatTheListDoesNotNameButNotOverHttp) {
  // The expected wording follows the file name's ending: this one for ".bz2", the next two for
  // ".publish-tmp" and ".publish-old", and a bare "not named by the list" for other names.
  const std::string stray = "not named by the list: a stray package (or one kept by --keep-old)";
  const std::string temporary =
      "not named by the list: a temporary file of a publish that stopped part-way (or is running "
      "now)";
  const std::string old =
      "not named by the list: a replaced package that a publish kept to put back, left when it "
      "stopped part-way (or is running now)";
  const struct {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> problems;
  } cases[] = {
      {"a stray package",
       [&] { WriteFileBytes(Patch() + "/data/gone.dat.bz2", Compress("x")); },
       {"data/gone.dat.bz2: " + stray}},
      {"a package kept by --keep-old",
       [&] {
         fs::remove(Release() + "/data/small.txt");
         BuildOptions options = Options();
         options.Self = "launcher.exe";
         // The file is gone from the release, so the new list leaves it out, but KeepOld makes the
         // build keep its package, which then counts as unlisted.
         options.KeepOld = true;
         Build(options);
       },
       {"data/small.txt.bz2: " + stray}},
      {"leftovers of a publish",
       [&] {
         WriteFileBytes(Patch() + "/data/maps.dat.bz2.publish-tmp", "part");
         WriteFileBytes(Patch() + "/files.lst.bz2.publish-old", "old");
       },
       {"data/maps.dat.bz2.publish-tmp: " + temporary, "files.lst.bz2.publish-old: " + old}},
      {"other files, deep and at the top",
       [&] {
         fs::create_directories(Patch() + "/data/deeper/still");
         WriteFileBytes(Patch() + "/data/deeper/still/notes.txt", "n");
         WriteFileBytes(Patch() + "/list.key", "secret");
         // The link is expected as one entry of its own. If it were followed, the packages in data
         // would turn up a second time under link/.
         fs::create_symlink(Patch() + "/data", Patch() + "/link");
       },
       {"data/deeper/still/notes.txt: not named by the list", "link: not named by the list",
        "list.key: not named by the list"}},
      {"an empty folder is no file", [&] { fs::create_directories(Patch() + "/empty/er"); }, {}},
      {"the lock of a publish, left by a killed one",
       [&] { WriteFileBytes(Patch() + "/.publish-lock", "4242"); },
       {}},
      {"the signature beside the list",
       [&] { WriteFileBytes(Patch() + "/files.lst.bz2.minisig", "unchecked without a key"); },
       {}},
  };
  for (const auto& c : cases) {
    // The --keep-old case deletes this file from the release folder, which PublishRelease does not
    // restore.
    Put("data/small.txt", "small");
    PublishRelease();
    c.change();
    const VerifySummary local = Check(false);
    EXPECT_EQ(local.Unlisted, c.problems) << c.what;
    // Unlisted files are not problems: a folder with leftovers still verifies without findings.
    EXPECT_EQ(local.Problems, std::vector<std::string>{}) << c.what;
    EXPECT_EQ(Check(true).Unlisted, std::vector<std::string>{}) << c.what << ", over HTTP";
  }
}

TEST_F(VerifyTest, AGoodSignatureIsSaidWithTheKeyIdAndTheRevision) {
  BuildOptions options = Options();
  options.Self = "launcher.exe";
  options.SecretKey = TestKeyFile("list.key");
  options.Revision = 7;
  Build(options);
  // The key ID as minisign writes it into the public key file's comment.
  const std::string comment = ReadFileBytes(TestKeyFile("list.pub"));
  const std::string prefix = "untrusted comment: minisign public key ";
  ASSERT_EQ(comment.rfind(prefix, 0), 0u);
  // The key ID is the 16 hex digits right after the prefix; the file goes on with the line end and
  // the key itself.
  const std::string keyId = comment.substr(prefix.size(), 16);
  for (bool overHttp : {false, true}) {
    VerifyOptions verify;
    verify.Target = overHttp ? PatchUrl() : Patch();
    verify.PublicKey = TestKeyFile("list.pub");
    VerifySummary summary = Verify(verify, false);
    EXPECT_EQ(summary.Problems, std::vector<std::string>{}) << overHttp;
    // An ASSERT, because the next lines dereference Signature.
    ASSERT_TRUE(summary.Signature) << overHttp;
    EXPECT_EQ(summary.Signature->KeyId, keyId) << overHttp;
    EXPECT_EQ(summary.Signature->Revision, 7) << overHttp;
    verify.PublicKey = TestKeyFile("other.pub");
    summary = Verify(verify, false);
    // With a key that did not sign the list, the signature is the one finding and Signature stays
    // unset, so no key ID or revision is reported.
    EXPECT_EQ(summary.Problems.size(), 1u) << overHttp;
    EXPECT_FALSE(summary.Signature) << overHttp;
    verify.PublicKey = "";
    EXPECT_FALSE(Verify(verify, false).Signature) << overHttp;
  }
  const ToolRun run =
      RunTool(Dir, "verify '" + PatchUrl() + "' --key '" + TestKeyFile("list.pub") + "'");
  EXPECT_EQ(run.Status, 0);
  // The tool prints the signature line before the count. With --quiet, the run below expects
  // neither of them on standard output.
  EXPECT_EQ(run.Out, "files.lst.bz2: signature good, key ID " + keyId +
                         ", revision 7\n3 packages checked, 0 problems\n");
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(
      RunTool(Dir, "verify '" + PatchUrl() + "' --quiet --key '" + TestKeyFile("list.pub") + "'")
          .Out,
      "");
}

}  // namespace
