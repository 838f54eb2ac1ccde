// The record of unlisted packages that an upload keeps on the remote, the listing it reads back
// from rclone, and what it removes: both come from the remote, so they are read strictly.
#include "tools/publish/upload/Unlisted.h"

#include <gtest/gtest.h>

#include "tools/publish/upload/RemoteListing.h"
#include "util/Exceptions.h"

namespace {

const std::string kHeader = "glintpost-publish unlisted 1\n";

// Paths are relative to the served folder. Only the list at its top is protected, so
// "data/files.lst.bz2" may go, while a delta needs the exact form: "deltas/", 32 lowercase hex
// digits, "-", 32 more, ".gpd".
TEST(Unlisted, OnlyPackagesAndDeltasInsideTheFolderMayBeRemoved) {
  const struct {
    const char* path;
    bool removable;
  } cases[] = {
      {"a.bz2", true},
      {"data/maps.dat.bz2", true},
      {"docs/Zo\xC3\xAB credits.txt.bz2", true},
      {"files.lst.bz2", false},  // the list
      {"data/files.lst.bz2", true},
      {"files.lst.bz2.minisig", false},
      {"files.lst", false},
      {".publish-unlisted", false},
      {"a.bz2.publish-tmp", false},
      {"a.dat", false},
      {"../a.bz2", false},
      {"data/../../a.bz2", false},
      {"./a.bz2", false},
      {"/a.bz2", false},
      {"data//a.bz2", false},
      {"data\\a.bz2", false},
      {"a\nb.bz2", false},
      {"a\x7F.bz2", false},
      {"", false},
      {".bz2", true},
      // Deltas, by the names the tool gives them alone.
      {"deltas/0123456789abcdef0123456789abcdef-fedcba9876543210fedcba9876543210.gpd", true},
      {"deltas/0123456789abcdef0123456789abcdef-fedcba9876543210fedcba9876543210.gpd.x", false},
      {"deltas/0123456789ABCDEF0123456789abcdef-fedcba9876543210fedcba9876543210.gpd", false},
      {"deltas/0123456789abcdef0123456789abcdef_fedcba9876543210fedcba9876543210.gpd", false},
      {"data/0123456789abcdef0123456789abcdef-fedcba9876543210fedcba9876543210.gpd", false},
      {"deltas/x.gpd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRemovablePackage(c.path), c.removable) << c.path;
}

TEST(Unlisted, ARecordReadsBackAsItWasWritten) {
  // The time comes first in a line, so a path with a space, such as "data/b c.dat.bz2", is simply
  // the rest of the line.
  const UnlistedSince record = {{"a.bz2", 1700000000}, {"data/b c.dat.bz2", 5}};
  const std::string text = UnlistedRecordText(record);
  EXPECT_EQ(text, kHeader + "1700000000 a.bz2\n5 data/b c.dat.bz2\n");
  EXPECT_EQ(ParseUnlistedRecord(text), record);
  // A header alone is a valid record with no entries, whereas empty text is refused in the next
  // test.
  EXPECT_EQ(ParseUnlistedRecord(kHeader), UnlistedSince{});
}

// Each row breaks one rule. A carriage return stays part of the path, which then no longer ends in
// ".bz2", and a blank line fails at its time, the first thing read. The time 1700000000 is
// accepted above, but one of 13 digits is not.
TEST(Unlisted, ARecordThatIsNotOursIsRefusedNamingTheLine) {
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "it is empty"},
      {"glintpost-publish unlisted 2\n", "line 1 is not \"glintpost-publish unlisted 1\""},
      {"<html>\n", "line 1 is not \"glintpost-publish unlisted 1\""},
      {kHeader + "5 a.bz2", "line 2 has no line end"},
      {kHeader + "5 a.bz2\r\n", "line 2 names no package that an upload may remove"},
      {kHeader + "x a.bz2\n", "line 2 has no time in seconds"},
      {kHeader + "-5 a.bz2\n", "line 2 has no time in seconds"},
      {kHeader + "1234567890123 a.bz2\n", "line 2 has no time in seconds"},
      {kHeader + "5\n", "line 2 names no package that an upload may remove"},
      {kHeader + "5 files.lst.bz2\n", "line 2 names no package that an upload may remove"},
      {kHeader + "5 ../up.bz2\n", "line 2 names no package that an upload may remove"},
      {kHeader + "5 /etc/x.bz2\n", "line 2 names no package that an upload may remove"},
      {kHeader + "5 a.bz2\n6 a.bz2\n", "line 3 names a package again"},
      {kHeader + "\n", "line 2 has no time in seconds"},
  };
  for (const auto& c : cases) {
    try {
      ParseUnlistedRecord(c.text);
      // Reached only if the parser did not throw, so accepted text fails the test instead of
      // passing unnoticed.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, c.message) << c.text;
    }
  }
}

TEST(Unlisted, PackagesGoOnceTheirGracePeriodIsUp) {
  // The clock is an argument, so the edge can be tested exactly: due.bz2 dates from 913600 and is
  // 86400 seconds old, which is enough, while almost.bz2 is 86399 seconds old and waits.
  const int64_t now = 1000000, day = 86400;
  const std::vector<std::string> remote = {
      "files.lst.bz2",    "files.lst.bz2.minisig", ".publish-unlisted", "kept.bz2",   "new.bz2",
      "due.bz2",          "overdue.bz2",           "almost.bz2",        "future.bz2", "notes.txt",
      "a.bz2.publish-old"};
  const UnlistedSince record = {
      {"due.bz2", now - day},        {"overdue.bz2", now - 9 * day}, {"almost.bz2", now - day + 1},
      {"future.bz2", now + 5 * day},  // a clock ahead counts from now
      {"gone.bz2", now - 9 * day},    // no longer on the remote
      {"kept.bz2", now - 9 * day},    // listed again
  };
  const RemovalPlan plan = PlanRemovals(remote, {"kept.bz2"}, record, now, day);
  // Removals come in the order of the remote's listing, not of the record. The list, its
  // signature, notes.txt and the leftover ".publish-old" file appear in neither result.
  EXPECT_EQ(plan.Remove, (std::vector<std::string>{"due.bz2", "overdue.bz2"}));
  // An entry that still waits keeps its first time, so repeated uploads do not restart its period.
  // New packages start at now, and entries for gone.bz2 and kept.bz2 are dropped.
  EXPECT_EQ(plan.Waiting,
            (UnlistedSince{{"almost.bz2", now - day + 1}, {"future.bz2", now}, {"new.bz2", now}}));
  // No grace: every unlisted package goes at once.
  EXPECT_EQ(
      PlanRemovals(remote, {"kept.bz2"}, {}, now, 0).Remove,
      (std::vector<std::string>{"new.bz2", "due.bz2", "overdue.bz2", "almost.bz2", "future.bz2"}));
}

TEST(RemoteListing, ReadsRcloneCsvWithQuotedPaths) {
  // A doubled quote inside a quoted field stands for one quote, and a line end there belongs to
  // the path.
  const auto files = ParseRemoteListing(
      "a.bz2,6,b1946ac92492d2347c6235b4d2611184\n"
      "\"d/b c,\"\"x.bz2\",7,\n"
      "\"two\nlines.bz2\",-1,591785b794601e212b260e25925636fd\n");
  // Stops the test here on a wrong count, since the at() calls below throw for a missing path.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files.at("a.bz2").Size, 6u);
  EXPECT_EQ(files.at("a.bz2").Md5, "b1946ac92492d2347c6235b4d2611184");
  EXPECT_EQ(files.at("d/b c,\"x.bz2").Size, 7u);
  EXPECT_EQ(files.at("d/b c,\"x.bz2").Md5, "");
  EXPECT_EQ(files.at("two\nlines.bz2").Size, RemoteFile::kUnknownSize);
  // No output means an empty remote, not an error.
  EXPECT_TRUE(ParseRemoteListing("").empty());
}

TEST(RemoteListing, RefusesAnythingElseNamingTheLine) {
  const struct {
    const char* csv;
    const char* message;
  } cases[] = {
      {"a.bz2,6,\nb.bz2,7", "line 2 has no line end"},
      {"a.bz2,6\n", "line 1 is not PATH,SIZE,MD5"},
      {"a.bz2,6,,x\n", "line 1 is not PATH,SIZE,MD5"},
      {"a.bz2,x,\n", "line 1 has no size"},
      {"a.bz2,,\n", "line 1 has no size"},
      {"a.bz2,-2,\n", "line 1 has no size"},
      {"a.bz2,12345678901234567890,\n", "line 1 has no size"},
      {"a.bz2,6,B1946AC92492D2347C6235B4D2611184\n", "line 1 has no MD5"},
      {"a.bz2,6,b1946ac9\n", "line 1 has no MD5"},
      {",6,\n", "line 1 has no path"},
      {"a.bz2,6,\na.bz2,6,\n", "line 2 names a file again"},
      {"a\"b.bz2,6,\n", "line 1 has a quote in a plain field"},
      {"\"a.bz2,6,\n", "line 2 has a quote that is not closed"},
      {"\"a\"b.bz2,6,\n", "line 1 has text after a quoted field"},
      {"\"a\n\nb\"x,6,\n", "line 3 has text after a quoted field"},
  };
  for (const auto& c : cases) {
    try {
      ParseRemoteListing(c.csv);
      ADD_FAILURE() << "accepted: " << c.csv;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, c.message) << c.csv;
    }
  }
}

}  // namespace
