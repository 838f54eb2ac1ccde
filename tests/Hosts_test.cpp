#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/GetFilesThr.h"
#include "platform/process.h"
#include "tests/RecordingWindow.h"
#include "tests/TestFiles.h"
#include "tests/WindowThread.h"
#include "util/Exceptions.h"

namespace {

using Events = std::vector<std::string>;

// The hosts files of the Windows folder (natively one the test run names), saved before each
// test and put back after it.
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

  std::string Etc;
  std::map<std::string, std::string> Saved;
  TestWindowThread WindowThread;
  RecordingWindow Window;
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
  EXPECT_EQ(std::filesystem::directory_iterator(Etc)->path().filename(), "hosts")
      << "nothing else is left in the folder";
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

}  // namespace
