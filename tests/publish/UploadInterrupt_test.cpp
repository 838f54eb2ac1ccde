// An upload killed part-way, at each of its steps (the tool, or rclone under it): meanwhile the
// origin always serves a whole list, and the next upload completes the release.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "tests/publish/UploadFixture.h"
#include "tools/publish/common/ListReading.h"
#include "util/Misc.h"

namespace {

namespace fs = std::filesystem;

// Runs rclone; on its KILL_RUN-th run kills it KILL_AFTER seconds in, and with KILL_WHAT=tool the
// tool that ran it too.
const char kKillingRclone[] = R"(#!/bin/sh
n=$(( $(cat "$KILL_COUNT" 2>/dev/null || echo 0) + 1 ))
echo $n >"$KILL_COUNT"
[ "$n" = "$KILL_RUN" ] || exec rclone "$@"
rclone "$@" &
sleep "$KILL_AFTER"
kill -9 $! 2>/dev/null
[ "$KILL_WHAT" = tool ] && kill -9 $PPID
kill -9 $$
)";

// The list of a served folder.
FileList ListOf(const std::string& folder) {
  TFileStream package(folder + "/files.lst.bz2", platform::FileMode::OpenReadDenyWrite);
  std::vector<std::string> problems;
  return ReadListPackage(package, problems);
}

// Reads what the origin serves over and over on a thread of its own, as launchers would: the list,
// and every package it names. Under the new revision's list, a package that is not served with its
// listed size is a fault; under the old one, a package that is not served, but for those that the
// new release replaces in place, which may be anything while they are sent, as in a publish.
// s3rver writes an object in place, so a list read while it is replaced may come cut short (S3
// and CDNs hand out the old object or the new one whole): such a read is counted apart.
class Watcher {
 public:
  Watcher(const std::string& url, const FileList& before, const FileList& after)
      : Replaced(ReplacedNames(before, after)),
        Thread([this, url, revision = after.Revision] { Watch(url, revision); }) {}
  ~Watcher() { Stop(); }

  void Stop() {
    Done = true;
    if (Thread.joinable()) Thread.join();
  }

  std::vector<std::string> Faults;
  int Polls = 0;  // that read a whole list
  int TornLists = 0;

 private:
  void Watch(const std::string& url, int32_t newRevision) {
    for (int poll = 0; poll < 2000 && !Done; ++poll) {
      const Fetched list = Get(url + "files.lst.bz2");
      if (list.Status != 200) {
        Faults.push_back("files.lst.bz2: HTTP " + std::to_string(list.Status));
        continue;
      }
      std::vector<std::string> problems;
      TBytesStream package(list.Body);
      FileList read;
      try {
        read = ReadListPackage(package, problems);
      } catch (const std::exception&) {
        ++TornLists;
        continue;
      }
      for (const std::string& problem : problems) Faults.push_back("files.lst " + problem);
      for (const auto* section : {&read.Critical, &read.Normal})
        for (const ListEntry& entry : *section) {
          if (read.Revision != newRevision && Replaced.count(entry.Name)) continue;
          const Fetched got = Get(url + ReplaceAll(entry.Name, "\\", "/") + ".bz2");
          const std::string where = "revision " + std::to_string(read.Revision) + ", " + entry.Name;
          if (got.Status != 200)
            Faults.push_back(where + ": HTTP " + std::to_string(got.Status));
          else if (read.Revision == newRevision && got.Body.size() != entry.PackageSize)
            Faults.push_back(where + ": " + std::to_string(got.Body.size()) + " bytes");
        }
      ++Polls;
    }
  }

  static std::set<std::string> ReplacedNames(const FileList& before, const FileList& after) {
    std::map<std::string, ListEntry> old;
    for (const ListEntry& entry : before.Normal) old[entry.Name] = entry;
    std::set<std::string> replaced;
    for (const ListEntry& entry : after.Normal)
      if (old.count(entry.Name) && !(old.at(entry.Name) == entry)) replaced.insert(entry.Name);
    return replaced;
  }

  const std::set<std::string> Replaced;
  std::atomic<bool> Done{false};
  std::thread Thread;
};

class UploadInterruptTest : public UploadTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 30; ++i)
      Put("data/f" + std::to_string(i) + ".dat",
          i % 3 == 0 ? PseudoRandomBytes(120000, i) : "file " + std::to_string(i));
    PublishSigned();
    fs::copy(Patch(), Before, fs::copy_options::recursive);
    // The next release changes ten files, drops three and adds three.
    for (int i = 0; i < 10; ++i)
      Put("data/f" + std::to_string(i * 3) + ".dat",
          i % 2 == 0 ? PseudoRandomBytes(130000, 100 + i) : "changed " + std::to_string(i));
    for (int i = 1; i <= 3; ++i)
      fs::remove(Release() + "/data/f" + std::to_string(i * 5 + 1) + ".dat");
    for (int i = 0; i < 3; ++i)
      Put("new/n" + std::to_string(i) + ".dat", PseudoRandomBytes(60000, 200 + i));
    PublishSigned();
    WriteFileBytes(Killer, kKillingRclone);
    fs::permissions(Killer, fs::perms::owner_all);
  }

  const std::string Before = Dir / "before";
  const std::string Killer = Dir / "rclone-killer";
};

TEST_F(UploadInterruptTest, AKilledUploadLeavesAWholeListServedAndTheNextUploadCompletes) {
  // rclone's runs: 1 the listing, 2 the packages, 3 the signature, 4 the list, 5 the record of
  // the three packages no longer listed.
  const struct {
    int run;
    const char* kill;  // "tool": the tool and its rclone; "rclone": rclone alone
    const char* after;
  } cases[] = {
      {1, "tool", "0"}, {2, "rclone", "0.3"}, {2, "tool", "0.3"},
      {3, "tool", "0"}, {4, "rclone", "0"},   {5, "tool", "0"},
  };
  for (const auto& c : cases) {
    const std::string what =
        std::string("run ") + std::to_string(c.run) + ", " + c.kill + " killed";
    // The origin serves the release before, whole.
    ASSERT_EQ(Upload("-q --keep-removed 0s", Before).Status, 0) << what;
    fs::remove(Dir / "count");
    Watcher watcher(Url(), ListOf(Before), ListOf(Patch()));
    const ToolRun killed =
        RunTool(Dir, "upload '" + Patch() + "' " + kRemote + " --rclone '" + Killer + "'",
                Origin.Environment() + " KILL_COUNT='" + (Dir / "count") + "' KILL_RUN=" +
                    std::to_string(c.run) + " KILL_WHAT=" + c.kill + " KILL_AFTER=" + c.after);
    EXPECT_NE(killed.Status, 0) << what;
    if (std::string(c.kill) == "rclone") {
      EXPECT_NE(killed.Err.find("(killed by signal 9)"), std::string::npos) << what << killed.Err;
    }
    watcher.Stop();
    EXPECT_EQ(watcher.Faults, std::vector<std::string>{}) << what;
    EXPECT_GT(watcher.Polls, 0) << what;
    EXPECT_LE(watcher.TornLists, 1) << what;  // the list is replaced once

    // Run again, it completes: the release verifies, signature and all, and the packages that
    // left it wait for their grace period.
    const ToolRun again = Upload("-q");
    EXPECT_EQ(again.Status, 0) << what << again.Err;
    const ToolRun verify =
        RunTool(Dir, "verify " + Url() + " -q --json --key '" + TestKeyFile("list.pub") + "'");
    EXPECT_EQ(verify.Status, 0) << what << verify.Err;
    EXPECT_NE(verify.Out.find("\"problems\":[]"), std::string::npos) << what;
    EXPECT_NE(verify.Out.find("\"revision\":2}"), std::string::npos) << what << verify.Out;
    const std::string record = Served().at(".publish-unlisted").Bytes;
    for (int i = 1; i <= 3; ++i)
      EXPECT_NE(record.find(" data/f" + std::to_string(i * 5 + 1) + ".dat.bz2\n"),
                std::string::npos)
          << what << record;
  }
}

}  // namespace
