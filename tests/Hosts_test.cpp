#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#ifdef _WIN32
#include <windows.h>
#else
#include "tests/FileSizeLimit.h"
#endif

#include "engine/GetFilesThr.h"
#include "engine/HostsFile.h"
#include "platform/process.h"
#include "tests/RecordingWindow.h"
#include "tests/TestFiles.h"
#include "tests/WindowThread.h"
#include "util/Exceptions.h"

namespace {

using Events = std::vector<std::string>;

// The hosts files of the Windows folder (natively one the test run names), saved before each
// test and put back after it; what an earlier run left beside them is removed first.
class HostsTest : public testing::Test {
 protected:
  HostsTest() : Worker(Window, WindowThread.HandOver()) {
    std::string windows;
    EXPECT_TRUE(platform::WindowsFolder(windows));
    Etc = windows + "/system32/drivers/etc/";
    std::filesystem::create_directories(Etc);
    for (const char* name : {"hosts", "hosts.msn"}) {
      if (std::filesystem::exists(Etc + name)) Saved[name] = ReadFileBytes(Etc + name);
      std::filesystem::remove(Etc + name);
    }
    std::filesystem::remove_all(Etc + "hosts.gp~");
    Others = FilesIn(Etc);
  }
  ~HostsTest() override {
    for (const char* name : {"hosts", "hosts.msn"}) {
      std::filesystem::remove(Etc + name);
      if (Saved.count(name)) WriteFileBytes(Etc + name, Saved[name]);
    }
  }

  static TStringList Entries(std::initializer_list<const char*> lines) {
    TStringList list;
    for (const char* line : lines) list.Add(line);
    return list;
  }

  // The folder holds the hosts file and what it held before the test, nothing else.
  void ExpectOnlyTheHostsFileAdded() {
    std::vector<std::string> expected = Others;
    expected.push_back("hosts");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(Etc), expected);
  }

  std::string Etc;
  std::map<std::string, std::string> Saved;
  std::vector<std::string> Others;
  TestWindowThread WindowThread;
  RecordingWindow Window{WindowThread.Id()};
  GFilesThread Worker;
};

const std::string kBlockStart = "#-------- Added by Vexbrook --------\r\n";
const std::string kBlockEnd = "#-----------------\r\n";
const Events kWritten = {"status Applying changes to Hosts", "status Hosts file chamged"};

TEST_F(HostsTest, MergesEntriesIntoTheHostsFile) {
  const struct {
    const char* what;
    std::string before;
    TStringList entries;
    std::string after;  // empty: the file is not written
  } cases[] = {
      {"new host", "127.0.0.1 localhost\n", Entries({"192.0.2.10|login"}),
       "127.0.0.1 localhost\r\n" + kBlockStart + "192.0.2.10\tlogin\r\n" + kBlockEnd},
      {"only a comment names it", "# 10.0.0.9 login\n", Entries({"192.0.2.10|login"}),
       "# 10.0.0.9 login\r\n" + kBlockStart + "192.0.2.10\tlogin\r\n" + kBlockEnd},
      {"already mapped with a tab", "  192.0.2.10\tlogin  \n", Entries({"192.0.2.10|login"}), ""},
      {"already mapped with a space", "192.0.2.10 login\n", Entries({"192.0.2.10|login"}), ""},
      {"mapped elsewhere", " 10.0.0.9 login\n\nx\n", Entries({"192.0.2.10|login"}),
       "#10.0.0.9 login\r\n\r\nx\r\n" + kBlockStart + "192.0.2.10\tlogin\r\n" + kBlockEnd},
      {"right then wrong", "192.0.2.10 login\n10.0.0.9 login\n", Entries({"192.0.2.10|login"}),
       "192.0.2.10 login\r\n#10.0.0.9 login\r\n" + kBlockStart + "192.0.2.10\tlogin\r\n" +
           kBlockEnd},
      {"wrong then right", "10.0.0.9 login\n192.0.2.10 login\n", Entries({"192.0.2.10|login"}), ""},
      {"part of a longer name, address as a prefix", "110.0.0.1 mygame\n",
       Entries({"10.0.0.1|game"}), ""},
      {"only the entries that need it", "192.0.2.10 a\n",
       Entries({"192.0.2.10|a", "x|192.0.2.11|b"}),
       "192.0.2.10 a\r\n" + kBlockStart + "192.0.2.11\tb\r\n" + kBlockEnd},
  };
  for (const auto& c : cases) {
    WriteFileBytes(Etc + "hosts", c.before);
    Worker.ApplyHosts(c.entries);
    if (c.after.empty()) {
      EXPECT_EQ(ReadFileBytes(Etc + "hosts"), c.before) << c.what;
      EXPECT_EQ(Window.Take(), Events{}) << c.what;
    } else {
      EXPECT_EQ(ReadFileBytes(Etc + "hosts"), c.after) << c.what;
      EXPECT_EQ(Window.Take(), kWritten) << c.what;
    }
  }
  ExpectOnlyTheHostsFileAdded();
}

TEST_F(HostsTest, AFailedWriteOrSwapLeavesTheOldFileWhole) {
  const std::string before = "127.0.0.1 localhost\r\n";
  WriteFileBytes(Etc + "hosts", before);
  const TStringList entries = Entries({"192.0.2.10|login", "192.0.2.11|world"});
  Worker.MergeHostsElevated = nullptr;  // whatever the failure, no second try with more rights
#ifdef _WIN32
  // A program that reads the file and shares it for reading only (a scanner, an editor): the new
  // file is written but cannot take the old one's place.
  const HANDLE held = CreateFileA((Etc + "hosts").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_THROW(Worker.ApplyHosts(entries), EInOutError);
  CloseHandle(held);
  // Wine's ReplaceFileA leaves a file of its own (rfNNNN.tmp) beside one it could not replace.
  for (const std::string& name : FilesIn(Etc))
    if (name.rfind("rf", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp" &&
        std::find(Others.begin(), Others.end(), name) == Others.end())
      std::filesystem::remove(Etc + name);
#else
  // A file size limit just above the old content: the new file's write fails part-way.
  {
    const FileSizeLimit limit(before.size() + 8);
    EXPECT_THROW(Worker.ApplyHosts(entries), EInOutError);
  }
#endif
  EXPECT_EQ(ReadFileBytes(Etc + "hosts"), before);
  ExpectOnlyTheHostsFileAdded();
}

TEST_F(HostsTest, ASecondMergeWritesNothingUnlessOneNameHoldsAnother) {
  WriteFileBytes(Etc + "hosts", "");
  Worker.ApplyHosts(Entries({"192.0.2.10|login", "192.0.2.11|world"}));
  const std::string once = ReadFileBytes(Etc + "hosts");
  Worker.ApplyHosts(Entries({"192.0.2.10|login", "192.0.2.11|world"}));
  EXPECT_EQ(ReadFileBytes(Etc + "hosts"), once);

  WriteFileBytes(Etc + "hosts", "");
  Worker.ApplyHosts(Entries({"10.0.0.1|game", "10.0.0.2|mygame"}));
  Worker.ApplyHosts(Entries({"10.0.0.1|game", "10.0.0.2|mygame"}));
  EXPECT_EQ(ReadFileBytes(Etc + "hosts"), kBlockStart + "10.0.0.1\tgame\r\n#10.0.0.2\tmygame\r\n" +
                                              kBlockEnd + kBlockStart +
                                              "10.0.0.1\tgame\r\n10.0.0.2\tmygame\r\n" + kBlockEnd);
}

TEST_F(HostsTest, PrefersHostsMsn) {
  WriteFileBytes(Etc + "hosts", "plain\n");
  WriteFileBytes(Etc + "hosts.msn", "");
  Worker.ApplyHosts(Entries({"192.0.2.10|login"}));
  EXPECT_EQ(ReadFileBytes(Etc + "hosts"), "plain\n");
  EXPECT_EQ(ReadFileBytes(Etc + "hosts.msn"), kBlockStart + "192.0.2.10\tlogin\r\n" + kBlockEnd);
}

TEST_F(HostsTest, FailuresLeaveTheFileAsItWas) {
  WriteFileBytes(Etc + "hosts", "127.0.0.1 localhost\n");
  Worker.ApplyHosts(Entries({"FAIL"}));
  EXPECT_THROW(Worker.ApplyHosts(Entries({"192.0.2.10|a", "lonely"})), EStringListError);
  EXPECT_EQ(ReadFileBytes(Etc + "hosts"), "127.0.0.1 localhost\n");
  EXPECT_EQ(Window.Take(), Events{});
  std::filesystem::remove(Etc + "hosts");
  EXPECT_THROW(Worker.ApplyHosts(Entries({"192.0.2.10|a"})), EInOutError);
}

TEST_F(HostsTest, ARefusedWriteRunsTheMergeWithAdministratorRightsWhenThePlayerAgrees) {
  const std::string before = "127.0.0.1 localhost\r\n10.0.0.9 loginhost\r\n";
  WriteFileBytes(Etc + "hosts", before);
  Worker.WriteHosts = [](const std::string& path, const std::string&,
                         const std::function<void()>&) {
    throw EAccessDenied("Cannot write \"" + path + "\": access denied");
  };
  std::vector<std::string> handed;
  bool agrees = false;
  // Stands in for the elevated copy of the launcher: the same merge, with the real writer.
  Worker.MergeHostsElevated = [&](const TStringList& entries) {
    const TStringList decoded = DecodeHostsEntries(EncodeHostsEntries(entries));
    for (const std::string& entry : decoded) handed.push_back(entry);
    if (agrees) MergeHostsFile(decoded);
    return agrees;
  };
  const TStringList entries = Entries({"192.0.2.10|loginhost", "192.0.2.11|chat host"});

  EXPECT_THROW(Worker.ApplyHosts(entries), EInOutError);  // the player declines
  EXPECT_EQ(ReadFileBytes(Etc + "hosts"), before);
  EXPECT_EQ(Window.Take(), Events{"status Applying changes to Hosts"});

  agrees = true;
  handed.clear();
  Worker.ApplyHosts(entries);
  EXPECT_EQ(handed, (std::vector<std::string>{"192.0.2.10|loginhost", "192.0.2.11|chat host"}));
  EXPECT_EQ(ReadFileBytes(Etc + "hosts"), "127.0.0.1 localhost\r\n#10.0.0.9 loginhost\r\n" +
                                              kBlockStart + "192.0.2.10\tloginhost\r\n" +
                                              "192.0.2.11\tchat host\r\n" + kBlockEnd);
  EXPECT_EQ(Window.Take(), kWritten);

  // Without a way to get the rights, and for any other failure, the step fails at once.
  Worker.MergeHostsElevated = nullptr;
  EXPECT_THROW(Worker.ApplyHosts(Entries({"192.0.2.12|other"})), EAccessDenied);
  Worker.WriteHosts = [](const std::string&, const std::string&, const std::function<void()>&) {
    throw EInOutError("disk full");
  };
  Worker.MergeHostsElevated = [](const TStringList&) -> bool {
    ADD_FAILURE() << "asked for rights after a failure of another kind";
    return false;
  };
  EXPECT_THROW(Worker.ApplyHosts(Entries({"192.0.2.12|other"})), EInOutError);
}

TEST_F(HostsTest, WhereNoFileCanBeMadeBesideItTheFileIsRewrittenInPlace) {
  WriteFileBytes(Etc + "hosts", "127.0.0.1 localhost\n");
  std::filesystem::create_directories(Etc + "hosts.gp~");  // nothing can be created there
  Worker.ApplyHosts(Entries({"192.0.2.10|loginhost"}));
  EXPECT_EQ(ReadFileBytes(Etc + "hosts"),
            "127.0.0.1 localhost\r\n" + kBlockStart + "192.0.2.10\tloginhost\r\n" + kBlockEnd);
  EXPECT_EQ(Window.Take(), kWritten);
  std::filesystem::remove(Etc + "hosts.gp~");
}

TEST(HostsEntries, TravelOnACommandLineAsOneWord) {
  TStringList entries;
  for (const char* entry : {"192.0.2.10|login", "::1|a b\"c&d", "\xe9|%x%"}) entries.Add(entry);
  const std::string word = EncodeHostsEntries(entries);
  EXPECT_EQ(word.find_first_not_of("0123456789abcdef"), std::string::npos) << word;
  const TStringList back = DecodeHostsEntries(word);
  ASSERT_EQ(back.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i], entries[i]);
  for (const char* bad : {"1", "zz", "3g"}) EXPECT_THROW(DecodeHostsEntries(bad), EConvertError);
}

}  // namespace
