#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/Download.h"
#include "engine/Install.h"
#include "engine/Parts.h"
#include "engine/Paths.h"
#include "tests/WorkerFixture.h"
#include "util/Misc.h"

namespace {

// Install passes over one entry whose package is cut, kept in the parts folder and resumed, on the
// test server, which answers a Range header only for a file marked with ".ranges" and logs the
// header it was sent.
class ResumeTest : public WorkerFixture {
 protected:
  ResumeTest() : Content(PseudoRandomBytes(300000, 11)) {
    Install(kPath, "old");
    Entry = Publish(kPath, Content);
    Package = ReadFileBytes(Served(std::string(kPath) + ".bz2"));
    Pending.Add(Entry);
  }

  // One run's install pass, after it has removed the parts that no pending entry needs. The
  // requests it made for the package: "" for a whole file, else the Range header's value.
  std::string Run(std::vector<std::string>* asked = nullptr) {
    const ServerRequests requests(Dir);
    TRunContext run(Settings, System, Reporter, Dir / "inst" + "\\");
    RemoveOtherParts(run, Pending, {});
    Status = InstallFiles(run, Pending);
    if (asked) {
      asked->clear();
      for (const std::string& line : requests.Since()) {
        const size_t range = line.find(" range=");
        asked->push_back(range == std::string::npos ? "" : line.substr(range + 7));
      }
    }
    return Status;
  }

  std::string PartPath(const std::string& entry) {
    const TStringList fields = SplitFields(entry, "|");
    return Installed(std::string(kPartsFolder) + "/" +
                     PackagePartName(fields[1], StrToInt(fields[0])));
  }
  std::optional<std::string> Part(const std::string& entry) {
    if (!std::filesystem::exists(PartPath(entry))) return std::nullopt;
    return ReadFileBytes(PartPath(entry));
  }
  void Fault(const char* fault) {
    const std::string path = Served(std::string(kPath) + ".bz2.fault");
    if (fault)
      WriteFileBytes(path, fault);
    else
      std::filesystem::remove(path);
  }

  static constexpr char kPath[] = "data/big.dat";
  std::string Content, Entry, Package;
};

using Asked = std::vector<std::string>;

TEST_F(ResumeTest, ADownloadCutShortIsKeptAndTheNextRunAsksOnlyForTheRest) {
  const struct {
    const char* what;
    bool ranges;   // the server answers a Range header
    Asked second;  // the second run's requests
  } cases[] = {
      {"a server that serves ranges: the rest comes", true, {"bytes=100000-"}},
      {"a server that ignores them: the whole file comes again", false, {"bytes=100000-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string marker = Served(std::string(kPath) + ".bz2.ranges");
    if (c.ranges) WriteFileBytes(marker, "");
    Install(kPath, "old");
    Fault("cut 100000");
    Asked asked;
    EXPECT_EQ(Run(&asked), "Update Failed");
    EXPECT_EQ(asked, Asked{""});
    EXPECT_TRUE(Part(Entry) == Package.substr(0, 100000));
    EXPECT_TRUE(ReadFileBytes(Installed(kPath)) == "old");
    Fault(nullptr);
    EXPECT_EQ(Run(&asked), "All the files have been updated");
    EXPECT_EQ(asked, c.second);
    EXPECT_TRUE(ReadFileBytes(Installed(kPath)) == Content);
    EXPECT_EQ(FilesIn(Dir / "inst"), Asked{kPath});
    std::filesystem::remove(marker);
  }
}

// What a run finds in the parts folder, what it asks the server and what it leaves; an entry
// that fails comes whole in the next run.
TEST_F(ResumeTest, WhatThePartsFolderHoldsDecidesWhatIsAsked) {
  std::string damaged = Package;
  damaged[damaged.size() / 4] ^= 1;
  const std::string half = std::to_string(Package.size() / 2);
  const struct {
    const char* what;
    std::string part;                 // before the run
    const char* fault;                // of the server in the first run
    Asked asked;                      // in the first run
    bool installed;                   // by the first run
    std::optional<std::string> left;  // the part after the first run
  } cases[] = {
      {"the first half",
       Package.substr(0, Package.size() / 2),
       nullptr,
       {"bytes=" + half + "-"},
       true,
       std::nullopt},
      {"all of it", Package, nullptr, {}, true, std::nullopt},
      {"more than listed", Package + "x", nullptr, {""}, true, std::nullopt},
      {"all of it, damaged", damaged, nullptr, {}, false, std::nullopt},
      {"the first half, damaged",
       damaged.substr(0, Package.size() / 2),
       nullptr,
       {"bytes=" + half + "-"},
       false,
       std::nullopt},
      {"the first half, the server answering an error",
       Package.substr(0, Package.size() / 2),
       "status 404",
       {"bytes=" + half + "-"},
       false,
       Package.substr(0, Package.size() / 2)},
      {"the first half, the rest cut short again",
       Package.substr(0, Package.size() / 2),
       "cut 1000",
       {"bytes=" + half + "-"},
       false,
       Package.substr(0, Package.size() / 2 + 1000)},
  };
  WriteFileBytes(Served(std::string(kPath) + ".bz2.ranges"), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Install(kPath, "old");
    std::filesystem::create_directories(std::filesystem::path(PartPath(Entry)).parent_path());
    WriteFileBytes(PartPath(Entry), c.part);
    Fault(c.fault);
    Asked asked;
    EXPECT_EQ(Run(&asked), c.installed ? "All the files have been updated" : "Update Failed");
    EXPECT_EQ(asked, c.asked);
    EXPECT_TRUE(ReadFileBytes(Installed(kPath)) == (c.installed ? Content : "old"));
    EXPECT_TRUE(Part(Entry) == c.left);
    if (c.installed) continue;
    Fault(nullptr);
    EXPECT_EQ(Run(&asked), "All the files have been updated");
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(ReadFileBytes(Installed(kPath)) == Content);
    EXPECT_EQ(FilesIn(Dir / "inst"), Asked{kPath});
  }
}

// The part is named by the package's content: a file changed on the server comes whole, and what
// was left of its earlier version goes, as does every part that no pending entry names.
TEST_F(ResumeTest, AFileChangedOnTheServerComesWholeAndPartsOfNoEntryAreRemoved) {
  WriteFileBytes(Served(std::string(kPath) + ".bz2.ranges"), "");
  Fault("cut 100000");
  EXPECT_EQ(Run(), "Update Failed");
  ASSERT_TRUE(Part(Entry).has_value());
  Fault(nullptr);
  const std::string changed = PseudoRandomBytes(300000, 12);
  const std::string leftover = Installed(std::string(kPartsFolder) + "/0123-45.bz2");
  WriteFileBytes(leftover, "a part of no entry");
  const std::string old = Entry;
  Pending = TStringList();
  Pending.Add(Publish(kPath, changed));
  Asked asked;
  EXPECT_EQ(Run(&asked), "All the files have been updated");
  EXPECT_EQ(asked, Asked{""});
  EXPECT_TRUE(ReadFileBytes(Installed(kPath)) == changed);
  EXPECT_FALSE(Part(old).has_value());
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_EQ(FilesIn(Dir / "inst"), Asked{kPath});
}

}  // namespace
