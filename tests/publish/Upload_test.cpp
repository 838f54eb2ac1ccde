// glintpost-publish upload against an S3-compatible origin on loopback (s3rver), and verify of
// what that origin serves.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/publish/UploadFixture.h"
#include "util/Misc.h"

namespace {

namespace fs = std::filesystem;

// Stands before each message expected on the tool's error output, so the tests compare whole
// lines.
const std::string kTool = "glintpost-publish: ";

// The path as a URL writes it: UTF-8, percent-encoded but for letters, digits, "-._~" and "/".
std::string UrlPath(const std::string& path) {
  std::string url;
  for (const char c : path) {
    // Bytes of UTF-8 above 0x7F can be negative as char, which isalnum does not accept and "%02X"
    // would print with leading F digits.
    const auto byte = static_cast<unsigned char>(c);
    // "docs/Zo\xC3\xAB credits.txt.bz2" becomes "docs/Zo%C3%AB%20credits.txt.bz2": the slash
    // stays, so the folders in the path do too.
    if (std::isalnum(byte) || std::string_view("-._~/").find(c) != std::string_view::npos) {
      url += c;
      continue;
    }
    // Room for the percent sign, two hex digits and the terminating null.
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
    url += escaped;
  }
  return url;
}

// Equal counts, with each earlier key found again, mean that no object was added or removed. The
// write time is compared as well, so sending the same bytes again counts as a change. The key is
// looked up before at() is called, which would throw on a missing one.
void ExpectSameObjects(const std::map<std::string, S3Origin::Object>& before,
                       const std::map<std::string, S3Origin::Object>& after,
                       const std::string& what) {
  EXPECT_EQ(after.size(), before.size()) << what;
  for (const auto& [key, object] : before)
    EXPECT_TRUE(after.count(key) && after.at(key).Bytes == object.Bytes &&
                after.at(key).Written == object.Written)
        << what << ": " << key;
}

class UploadToOriginTest : public UploadTest {
 protected:
  // These four files account for the package counts in the tests below. The pseudo-random one
  // hardly compresses, so it makes up nearly the whole upload: about 300000 bytes, which the
  // summary shows as 0.3 MiB. The name with a space and a non-ASCII letter exercises quoting and
  // URL encoding.
  void SetUp() override {
    Put("Glintpost.exe", "launcher");
    Put("data/maps.dat", PseudoRandomBytes(300000, 1));
    Put("docs/Zo\xC3\xAB credits.txt", "credits");
    Put("small.txt", "small");
  }
};

TEST_F(UploadToOriginTest, ServesEveryFileALauncherFetchesWithNoCacheAndTheListLast) {
  PublishSigned();
  const ToolRun run = Upload("");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");

  // Byte for byte what the folder serves, each with no-cache, and nothing else: not files.lst,
  // which no launcher fetches, nor the publish lock.
  std::set<std::string> sent;
  // The expected keys are gathered from the local folder while each file is fetched over HTTP, as
  // a launcher would do it.
  for (const auto& [path, file] : Snapshot(Patch())) {
    if (path == "files.lst") continue;
    sent.insert(path);
    const Fetched got = Get(Url() + UrlPath(path));
    EXPECT_EQ(got.Status, 200) << path;
    EXPECT_EQ(got.Body, file.Bytes) << path;
    EXPECT_EQ(got.CacheControl, "no-cache") << path;
  }
  const auto served = Served();
  std::set<std::string> keys;
  for (const auto& [key, object] : served) keys.insert(key);
  // Comparing whole sets also catches an object that should not have been sent, which the fetches
  // above cannot notice.
  EXPECT_EQ(keys, sent);
  // Four packages, the list and its signature.
  EXPECT_EQ(sent.size(), 6u);

  // The signature went after every package, and the list after it.
  const auto list = served.at("files.lst.bz2").Written;
  const auto signature = served.at("files.lst.bz2.minisig").Written;
  // With the list written last, a launcher that reads the new list finds what it names already in
  // place.
  EXPECT_LT(signature, list);
  for (const auto& [key, object] : served) {
    // The signature's key ends in ".minisig" and so drops out by the suffix test; the list has to
    // be skipped by name.
    if (!key.ends_with(".bz2") || key == "files.lst.bz2") continue;
    EXPECT_LT(object.Written, signature) << key;
  }
  EXPECT_EQ(run.Out,
            "sent     Glintpost.exe.bz2\n"
            "sent     data/maps.dat.bz2\n"
            "sent     docs/Zo\xC3\xAB credits.txt.bz2\n"
            "sent     small.txt.bz2\n"
            "sent     files.lst.bz2.minisig\n"
            "sent     files.lst.bz2\n"
            "revision 1: 4 packages, 6 files sent (0.3 MiB), 0 removed, 0 waiting\n");

  // What a launcher gets from the origin verifies, signature and all.
  const ToolRun verify =
      RunTool(Dir, "verify " + Url() + " --key '" + TestKeyFile("list.pub") + "'");
  EXPECT_EQ(verify.Status, 0) << verify.Err;
  EXPECT_NE(verify.Out.find("\n4 packages checked, 0 problems\n"), std::string::npos) << verify.Out;

  // Once more: nothing to send, no object touched.
  const ToolRun again = Upload("");
  EXPECT_EQ(again.Status, 0) << again.Err;
  // The revision stays 1 because nothing was built in between, and 0 files are sent because the
  // origin already holds them all.
  EXPECT_EQ(again.Out, "revision 1: 4 packages, 0 files sent (0.0 MiB), 0 removed, 0 waiting\n");
  ExpectSameObjects(served, Served(), "a second upload");
}

// One changed file means three objects sent: its package, the list that carries its new MD5, and
// the signature over that list. The order within the JSON array is checked too.
TEST_F(UploadToOriginTest, ASecondUploadSendsOnlyTheChangedPackageThenSignatureAndList) {
  PublishSigned();
  ASSERT_EQ(Upload("-q").Status, 0);
  const auto before = Served();
  Put("small.txt", "changed");
  PublishSigned();
  const ToolRun run = Upload("--json");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("\"revision\":2,\"packages\":4,\"deltas\":0,\"sent\":[\"small.txt.bz2\","
                         "\"files.lst.bz2.minisig\",\"files.lst.bz2\"]"),
            std::string::npos)
      << run.Out;
  const auto after = Served();
  for (const auto& [key, object] : before) {
    // The prefix matches both the list and its signature.
    const bool changed = key == "small.txt.bz2" || key.starts_with("files.lst.bz2");
    // Checks both directions: a changed object must have a new write time, and an unchanged one
    // must keep its old time.
    EXPECT_EQ(after.at(key).Written != object.Written, changed) << key;
    EXPECT_EQ(after.at(key).Bytes, ReadFileBytes(Patch() + "/" + key)) << key;
  }
}

// These builds are unsigned, so no signature is sent and the second release needs just two files:
// one package and the list. The steps build on each other, each starting from the record that the
// one before left on the origin.
TEST_F(UploadToOriginTest, UnlistedPackagesStayForTheGracePeriodAndADryRunChangesNothing) {
  Build(Options());
  ASSERT_EQ(Upload("-q").Status, 0);
  fs::remove(Release() + "/data/maps.dat");
  Put("small.txt", "changed");
  Build(Options());
  const std::string maps = Url() + "data/maps.dat.bz2";

  // A dry run tells and changes nothing, here or there.
  const auto local = Snapshot(Patch());
  const auto remote = Served();
  const ToolRun dry = Upload("--dry-run --keep-removed 5s");
  EXPECT_EQ(dry.Status, 0) << dry.Err;
  // The text after the bracket depends on the clock, so the comparison ends there. If there is no
  // bracket, npos + 1 wraps to 0 and the empty result fails the check.
  EXPECT_EQ(dry.Out.substr(0, dry.Out.find('(') + 1),
            "send     small.txt.bz2\nsend     files.lst.bz2\nwaiting  data/maps.dat.bz2 (");
  EXPECT_NE(dry.Out.find("dry run: revision 2: 3 packages, 2 files to send (0.0 MiB), 0 to "
                         "remove, 1 waiting; nothing was changed\n"),
            std::string::npos)
      << dry.Out;
  ExpectUnchanged(Patch(), local, "the served folder after a dry run");
  ExpectSameObjects(remote, Served(), "the origin after a dry run");

  // Unlisted, the package stays for launchers that follow the list before, however often the
  // upload runs meanwhile.
  for (int run = 0; run < 2; ++run) {
    // The second run reads the record that the first one wrote, and must neither remove the
    // package nor stop reporting it. Both runs have to fall within the 5 seconds, so a shorter
    // period here would make the test depend on the machine's speed.
    const ToolRun upload = Upload("--keep-removed 5s");
    EXPECT_EQ(upload.Status, 0) << upload.Err;
    EXPECT_NE(upload.Out.find("waiting  data/maps.dat.bz2 (not listed; removed by an upload from "),
              std::string::npos)
        << upload.Out;
    EXPECT_EQ(Get(maps).Status, 200);
  }
  const std::string record = Served().at(".publish-unlisted").Bytes;
  // A rfind from position 0 that returns 0 is a test for a prefix. The time in the entry varies,
  // so only the header and the path are checked.
  EXPECT_EQ(record.rfind("glintpost-publish unlisted 1\n", 0), 0u) << record;
  EXPECT_TRUE(record.ends_with(" data/maps.dat.bz2\n")) << record;

  // A record that names a path outside the folder is not ours: it is written anew, and the
  // package waits a whole grace period again.
  WriteFileBytes(Dir / "record",
                 "glintpost-publish unlisted 1\n0 data/maps.dat.bz2\n0 ../../other/x.bz2\n");
  // Puts the record in place with rclone directly, past the tool. Its second line is valid by
  // itself and dates the package at 0, long overdue, so keeping that line and dropping only the
  // third would remove the package at once.
  ASSERT_EQ(
      Origin.Rclone("copyto '" + (Dir / "record") + "' origin:bk/upd/patch/.publish-unlisted"), 0);
  const ToolRun foreign = Upload("--keep-removed 5s");
  EXPECT_EQ(foreign.Status, 0);
  // A foreign record is worth a warning, not a failure: the upload above still ended with status
  // 0.
  EXPECT_EQ(foreign.Err, kTool +
                             "warning: origin:bk/upd/patch/.publish-unlisted is no record of "
                             "unlisted packages (its line 3 names no package that an upload "
                             "may remove): unlisted packages are kept for the whole grace "
                             "period from now on, and it is written anew\n");
  // Still served, which shows that the whole record was set aside and not just the line at fault.
  EXPECT_EQ(Get(maps).Status, 200);
  EXPECT_EQ(Served().at(".publish-unlisted").Bytes.find("../"), std::string::npos);

  // Once the period is up, a dry run tells, and the next upload removes it and the record.
  std::this_thread::sleep_for(std::chrono::milliseconds(5200));
  // The package's time was set anew by the upload that met the foreign record, so the pause of 5.2
  // seconds is enough to pass the 5 seconds counted from there.
  EXPECT_NE(Upload("--dry-run --keep-removed 5s").Out.find("remove   data/maps.dat.bz2\n"),
            std::string::npos);
  EXPECT_EQ(Get(maps).Status, 200);
  const ToolRun late = Upload("--keep-removed 5s");
  EXPECT_EQ(late.Status, 0) << late.Err;
  // A removal does not depend on there being something to send: the release is unchanged since the
  // last upload.
  EXPECT_EQ(late.Out,
            "removed  data/maps.dat.bz2\n"
            "revision 2: 3 packages, 0 files sent (0.0 MiB), 1 removed, 0 waiting\n");
  EXPECT_EQ(Get(maps).Status, 404);
  // With nothing left waiting, the record is deleted instead of being kept as a bare header.
  EXPECT_EQ(Served().count(".publish-unlisted"), 0u);
  EXPECT_EQ(RunTool(Dir, "verify " + Url() + " -q").Status, 0);
}

// A served folder that is not whole is never uploaded: nothing reaches the origin.
TEST_F(UploadToOriginTest, RefusesAServedFolderThatIsNotWhole) {
  // A whole release goes up first, so that each refused upload below has objects it could have
  // changed.
  Build(Options());
  ASSERT_EQ(Upload("-q").Status, 0);
  const std::string small = Patch() + "/small.txt.bz2";
  // Taken once, before any damage, and used in the expected messages. This holds because each
  // rebuild packs the same "small" contents into a package of the same size.
  const std::string size = std::to_string(fs::file_size(small));
  // The damage functions run later, in the loop, while the expected texts are put together here.
  // For a package of 41 bytes, the row that appends a byte would expect "42 bytes, the list says
  // 41".
  const struct {
    const char* what;
    std::function<void()> damage;
    std::string problems;
  } cases[] = {
      {"missing package", [&] { fs::remove(small); }, "small.txt.bz2: missing\n"},
      {"package of another size", [&] { WriteFileBytes(small, ReadFileBytes(small) + "x"); },
       "small.txt.bz2: " + std::to_string(std::stoi(size) + 1) + " bytes, the list says " + size +
           "\n"},
      {"package that is a link",
       [&] {
         // The link leads to the very package the list describes, so its size and contents match
         // and being a link is the only reason left to refuse it.
         fs::rename(small, Dir / "elsewhere.bz2");
         fs::create_symlink(Dir / "elsewhere.bz2", small);
       },
       "small.txt.bz2: a link, which is not uploaded\n"},
      {"missing list", [&] { fs::remove(Patch() + "/files.lst.bz2"); },
       "files.lst.bz2: missing, so \"" + Patch() +
           "\" is no served folder (glintpost-publish build makes one)\n"},
      {"damaged list", [&] { WriteFileBytes(Patch() + "/files.lst.bz2", "<html>gone</html>"); },
       "files.lst.bz2: it is no bzip2 stream (error -5)\n"},
      {"list line that is no entry",
       [&] {
         // The edited list is compressed again, so it unpacks properly and fails only at the
         // entry, which now has four fields in place of three.
         WriteFileBytes(Patch() + "/files.lst.bz2",
                        Compress(ReplaceAll(ReadFileBytes(Patch() + "/files.lst"), "small.txt|",
                                            "small.txt|x|")));
       },
       "files.lst [files_normal] \"small.txt|x|" + Md5Hex("small") + "|" + size +
           "\": not PATH|MD5|SIZE\n"},
  };
  for (const auto& c : cases) {
    // Starts each row from an empty folder, so the damage of the row before cannot carry over.
    fs::remove_all(Patch());
    Build(Options());
    c.damage();
    const auto remote = Served();
    // The damage stays in place for both runs, and a dry run must refuse the folder just as a real
    // one does.
    for (const char* dry : {"", "--dry-run"}) {
      const ToolRun run = Upload(dry);
      // Status 1 stands for a problem found in the folder; the rclone failures in the next test
      // give 2.
      EXPECT_EQ(run.Status, 1) << c.what << dry;
      EXPECT_EQ(run.Out, "") << c.what << dry;
      // The whole error output is compared, so a further complaint about the same damage would
      // fail the row.
      EXPECT_EQ(run.Err, kTool + c.problems + kTool + "nothing was uploaded\n") << c.what << dry;
    }
    ExpectSameObjects(remote, Served(), c.what);
  }
}

// rclone's failures end the upload with exit status 2 and rclone's own reason.
TEST_F(UploadToOriginTest, AnRcloneFailureIsAnInputOutputErrorWithItsReason) {
  Build(Options());
  // This folder holds setsid and no rclone. Used as the whole PATH in the last row, it makes the
  // search for rclone fail while setsid can still be found.
  fs::create_directories(Dir / "bin");
  fs::create_symlink("/usr/bin/setsid", Dir / "bin/setsid");
  // What an rclone older than 1.52 says of an option it lacks.
  WriteFileBytes(Dir / "old-rclone",
                 "#!/bin/sh\necho 'Error: unknown flag: --csv' >&2\necho 'Usage:' >&2\n"
                 "echo '  rclone lsf remote:path [flags]' >&2\nexit 1\n");
  // Without the execute permission the script could not be started, and the row would meet a
  // different error from the one it is about.
  fs::permissions(Dir / "old-rclone", fs::perms::owner_all);
  const std::string served = Patch();
  // The rows fail at different steps. An unknown remote already fails at the listing, while a
  // missing bucket gets past it and fails only when the packages are sent. The row for an origin
  // that is down names the endpoint again to point it at a port where nothing listens, with
  // retries cut to 1 to fail quickly.
  const struct {
    const char* what;
    std::string arguments;
    std::string environment;  // after the origin's
    // The first text must open the error output, right after the tool's prefix; the others may
    // stand anywhere in it, for rclone's wording that varies around them.
    std::vector<std::string> says;
  } cases[] = {
      {"unknown remote",
       "'" + served + "' nowhere:bk/upd",
       "",
       {"rclone failed listing nowhere:bk/upd (exit status 1): Failed to create file system for "
        "\"nowhere:bk/upd\": didn't find section in config file"}},
      {"missing bucket",
       "'" + served + "' origin:nobucket/upd",
       "",
       {"rclone failed sending 4 packages (exit status 1): ", "NoSuchBucket"}},
      {"origin down",
       "'" + served + "' " + kRemote,
       " RCLONE_CONFIG_ORIGIN_ENDPOINT=http://127.0.0.1:1 RCLONE_RETRIES=1 "
       "RCLONE_LOW_LEVEL_RETRIES=1",
       {"rclone failed listing origin:bk/upd/patch (exit status 1): ", "connection refused"}},
      {"no such rclone",
       "'" + served + "' " + kRemote + " --rclone '" + (Dir / "none") + "'",
       "",
       {"Cannot run " + (Dir / "none") + ": No such file or directory (listing " + kRemote + ")"}},
      {"rclone too old",
       "'" + served + "' " + kRemote + " --rclone '" + (Dir / "old-rclone") + "'",
       "",
       {"rclone failed listing origin:bk/upd/patch (exit status 1): Error: unknown flag: --csv\n"}},
      {"no rclone on PATH",
       "'" + served + "' " + kRemote,
       " PATH='" + (Dir / "bin") + "'",
       {"rclone is not on PATH: install it (Debian's package rclone, 1.60 or later), or name it "
        "with --rclone PATH"}},
  };
  for (const auto& c : cases) {
    // Calls RunTool directly because the rows choose their own remote, which Upload() fixes.
    const ToolRun run = RunTool(Dir, "upload " + c.arguments, Origin.Environment() + c.environment);
    EXPECT_EQ(run.Status, 2) << c.what;
    EXPECT_EQ(run.Out, "") << c.what;
    EXPECT_EQ(run.Err.rfind(kTool + c.says[0], 0), 0u) << c.what << ": " << run.Err;
    for (const std::string& said : c.says)
      EXPECT_NE(run.Err.find(said), std::string::npos) << c.what;
  }
  // Nothing was uploaded before the loop, so a single object here would have come from one of the
  // failed runs.
  EXPECT_EQ(Served().size(), 0u);
}

// verify over the origin's URL finds what a cache would make of a missing Cache-Control, and the
// copies a cache keeps; upload --verify checks that the list it sent is the one served.
TEST_F(UploadToOriginTest, VerifyOverTheOriginFindsMissingNoCacheAndOldCopies) {
  PublishSigned();
  // Keeps revision 1, signed, beside the served folder, which then moves on to revision 2 with
  // another data/maps.dat. Rows below put files from this copy on the origin to play a cache that
  // still holds them.
  const std::string old = Dir / "old";
  fs::copy(Patch(), old, fs::copy_options::recursive);
  Put("data/maps.dat", PseudoRandomBytes(250000, 2));
  PublishSigned();
  ASSERT_EQ(Upload("-q").Status, 0);
  const std::string maps = "data/maps.dat";
  const std::string listed = Md5Hex(ReadFileBytes(Release() + "/" + maps));
  // Made from the same size and seed as in SetUp, so the two have to change together. Both sums
  // are of the file's contents, not of its package.
  const std::string older = Md5Hex(PseudoRandomBytes(300000, 1));
  const std::string stale = " (it may be an old copy that a cache keeps)\n";
  // Sends the file of the folder as the object of the same key, with the header given, if any.
  auto put = [&](const std::string& folder, const std::string& key, const std::string& header) {
    // rclone skips a file whose size and time match what is there; --ignore-times makes it send
    // the file anyway, which is needed when only the header differs.
    EXPECT_EQ(
        Origin.Rclone((header.empty() ? "" : "--header-upload '" + header + "' ") +
                      "--ignore-times copyto '" + folder + "/" + key + "' " + kRemote + "/" + key),
        0);
  };
  const std::string noCache = "Cache-Control: no-cache";
  // Missing no-cache on the list or signature is a problem and gives status 1, but on a package it
  // is only a warning with status 0, since launchers check a package's contents against the list.
  const struct {
    const char* what;
    std::function<void()> change;
    int status;
    std::string err;  // what the error output holds
    std::string out;  // and the summary
  } cases[] = {
      {"list without Cache-Control", [&] { put(Patch(), "files.lst.bz2", ""); }, 1,
       "files.lst.bz2: served without Cache-Control: no-cache (it has no Cache-Control): caches "
       "may go on handing launchers an old list\n",
       "4 packages checked, 1 problems\n"},
      {"signature kept for an hour",
       [&] { put(Patch(), "files.lst.bz2.minisig", "Cache-Control: max-age=3600"); }, 1,
       "files.lst.bz2.minisig: served without Cache-Control: no-cache (Cache-Control: "
       "max-age=3600): caches may go on handing launchers an old list\n",
       "4 packages checked, 1 problems\n"},
      {"package without Cache-Control", [&] { put(Patch(), maps + ".bz2", ""); }, 0,
       "warning: 1 packages are served without Cache-Control: no-cache: data/maps.dat.bz2\n",
       "4 packages checked, 0 problems; 1 packages served without Cache-Control: no-cache, a "
       "warning: launchers check each package's contents"},
      {"the package of the release before", [&] { put(old, maps + ".bz2", noCache); }, 1,
       maps + ": the contents have MD5 " + older + ", the list says " + listed + stale,
       "4 packages checked, 2 problems\n"},
      {"the list and signature of the release before",
       [&] {
         // The old list and its old signature belong together, so the signature is still good. It
         // is the current package that now looks wrong, and the two MD5 sums swap places in the
         // message compared with the row before.
         put(old, "files.lst.bz2.minisig", noCache);
         put(old, "files.lst.bz2", noCache);
       },
       1, maps + ": the contents have MD5 " + listed + ", the list says " + older + stale,
       "files.lst.bz2: signature good"},
  };
  for (const auto& c : cases) {
    c.change();
    const ToolRun run =
        RunTool(Dir, "verify " + Url() + " --key '" + TestKeyFile("list.pub") + "'");
    EXPECT_EQ(run.Status, c.status) << c.what << "\n" << run.Err;
    EXPECT_NE(run.Err.find(c.err), std::string::npos) << c.what << "\n" << run.Err;
    EXPECT_NE(run.Out.find(c.out), std::string::npos) << c.what << "\n" << run.Out;
    // Puts the current list, signature and package back with no-cache after each row. These are
    // the only objects the rows touch, so the next row starts from the same state.
    for (const std::string& key :
         {std::string("files.lst.bz2"), std::string("files.lst.bz2.minisig"), maps + ".bz2"})
      put(Patch(), key, noCache);
  }

  // The release before, uploaded beside this one: a URL that serves it does not serve the list
  // just uploaded.
  ASSERT_EQ(RunTool(Dir, "upload '" + old + "' origin:bk/upd/old -q", Origin.Environment()).Status,
            0);
  // The upload goes to the usual folder, but the check is pointed at the old release beside it.
  // The status of 1 therefore comes from comparing the two lists' MD5 sums, not from the sending.
  const ToolRun elsewhere = Upload("--verify " + Origin.BucketUrl() + "upd/old/");
  EXPECT_EQ(elsewhere.Status, 1);
  EXPECT_NE(
      elsewhere.Err.find("files.lst.bz2: the list served has MD5 " +
                         Md5Hex(ReadFileBytes(old + "/files.lst.bz2")) + ", the one uploaded " +
                         Md5Hex(ReadFileBytes(Patch() + "/files.lst.bz2")) +
                         " (a cache may keep an old copy, or another upload has run since)\n"),
      std::string::npos)
      << elsewhere.Err;
  const ToolRun whole = Upload("--verify " + Url() + " --key '" + TestKeyFile("list.pub") + "'");
  EXPECT_EQ(whole.Status, 0) << whole.Err;
  EXPECT_EQ(whole.Err, "");
  // The key ID and what follows are left out of the comparison. If "key ID" were missing, substr
  // would return the whole output and the check would fail.
  EXPECT_EQ(whole.Out.substr(0, whole.Out.find("key ID")),
            "revision 2: 4 packages, 0 files sent (0.0 MiB), 0 removed, 0 waiting\n"
            "files.lst.bz2: signature good, ");
  // Covers the end of the output, past the part skipped above: the revision that was verified and
  // the count of problems.
  EXPECT_TRUE(whole.Out.ends_with(", revision 2\n4 packages checked, 0 problems\n")) << whole.Out;
}

}  // namespace
