#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include "tests/FileSizeLimit.h"
#endif

#include "engine/GetFilesThr.h"
#include "engine/HostAddress.h"
#include "engine/Hosts.h"
#include "engine/HostsFile.h"
#include "tests/FailingSystem.h"
#include "tests/RecordingWindow.h"
#include "tests/TestFiles.h"
#include "tests/WindowThread.h"
#include "util/Exceptions.h"

namespace {

using Events = std::vector<std::string>;

// The hosts files of a Windows folder of the test's own, which the tests' system names.
class HostsTest : public testing::Test {
 protected:
  HostsTest() {
    System.Reset();
    System.WindowsDir = Windows / "windows";
    std::filesystem::create_directories(Etc);
  }
  void SetUp() override { Others = FilesIn(Etc); }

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

  ScratchDir Windows;
  const std::string Etc = Windows / "windows/system32/drivers/etc/";
  std::vector<std::string> Others;
  TestWindowThread WindowThread;
  RecordingWindow Window{WindowThread.Id()};
  FailingSystem& System = TestSystem();
  TRunSettings Settings;
  GFilesThread Reporter{Window, WindowThread.HandOver(), System, Settings};
  TRunContext Steps{Settings, System, Reporter, Windows / "inst\\"};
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
      {"a longer name ending in the host's", "10.0.0.1 mylogin.example.com\n",
       Entries({"192.0.2.10|login.example.com"}),
       "10.0.0.1 mylogin.example.com\r\n" + kBlockStart + "192.0.2.10\tlogin.example.com\r\n" +
           kBlockEnd},
      {"a longer name beginning with the host's", "10.0.0.2 login.example.com.evil\n",
       Entries({"192.0.2.10|login.example.com"}),
       "10.0.0.2 login.example.com.evil\r\n" + kBlockStart + "192.0.2.10\tlogin.example.com\r\n" +
           kBlockEnd},
      {"an address ending in the entry's", "11.2.3.4 login.example.com\n",
       Entries({"1.2.3.4|login.example.com"}),
       "#11.2.3.4 login.example.com\r\n" + kBlockStart + "1.2.3.4\tlogin.example.com\r\n" +
           kBlockEnd},
      {"an address beginning with the entry's", "1.2.3.4x login\n", Entries({"1.2.3.4|login"}),
       "#1.2.3.4x login\r\n" + kBlockStart + "1.2.3.4\tlogin\r\n" + kBlockEnd},
      {"the name in another case", "192.0.2.10 LOGIN.Example.com\n",
       Entries({"192.0.2.10|login.example.COM"}), ""},
      {"the name among others", "192.0.2.10\tchat \t login\tworld\n", Entries({"192.0.2.10|login"}),
       ""},
      {"the name in a comment after the names", "192.0.2.10 chat # login\n",
       Entries({"192.0.2.10|login"}),
       "192.0.2.10 chat # login\r\n" + kBlockStart + "192.0.2.10\tlogin\r\n" + kBlockEnd},
      {"a comment right after the name", "10.0.0.9 login#old\n", Entries({"192.0.2.10|login"}),
       "#10.0.0.9 login#old\r\n" + kBlockStart + "192.0.2.10\tlogin\r\n" + kBlockEnd},
      {"the name in the address field", "login 192.0.2.10\n", Entries({"192.0.2.10|login"}),
       "login 192.0.2.10\r\n" + kBlockStart + "192.0.2.10\tlogin\r\n" + kBlockEnd},
      {"an IPv6 address", "::1 login\n", Entries({"::1|login"}), ""},
      {"another spelling of the address", "0::1 login\n", Entries({"::1|login"}),
       "#0::1 login\r\n" + kBlockStart + "::1\tlogin\r\n" + kBlockEnd},
      {"only the entries that need it", "192.0.2.10 a\n",
       Entries({"192.0.2.10|a", "x|192.0.2.11|b"}),
       "192.0.2.10 a\r\n" + kBlockStart + "192.0.2.11\tb\r\n" + kBlockEnd},
  };
  for (const auto& c : cases) {
    WriteFileBytes(Etc + "hosts", c.before);
    ApplyHosts(Steps, c.entries);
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
  System.Elevate = nullptr;  // whatever the failure, no second try with more rights
#ifdef _WIN32
  // A program that reads the file and shares it for reading only (a scanner, an editor): the new
  // file is written but cannot take the old one's place.
  const HANDLE held = CreateFileA((Etc + "hosts").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_THROW(ApplyHosts(Steps, entries), EInOutError);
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
    EXPECT_THROW(ApplyHosts(Steps, entries), EInOutError);
  }
  // A folder of the name that holds a file: the new file is written but cannot take its place.
  const std::string other = Windows / "other/";
  std::filesystem::create_directories(other + "etc/hosts");
  WriteFileBytes(other + "etc/hosts/held", before);
  EXPECT_THROW(WriteHostsFile(System, other + "etc/hosts", "192.0.2.10\tlogin\r\n", [] {}),
               EInOutError);
  EXPECT_EQ(FilesIn(other + "etc"), std::vector<std::string>{"hosts/held"});
  EXPECT_EQ(ReadFileBytes(other + "etc/hosts/held"), before);
#endif
  EXPECT_EQ(ReadFileBytes(Etc + "hosts"), before);
  ExpectOnlyTheHostsFileAdded();
}

TEST_F(HostsTest, ASecondMergeWritesNothingEvenWhenOneNameHoldsAnother) {
  for (const TStringList& entries : {Entries({"192.0.2.10|login", "192.0.2.11|world"}),
                                     Entries({"10.0.0.1|game", "10.0.0.2|mygame"}),
                                     Entries({"10.0.0.1|game.example", "10.0.0.2|game"})}) {
    WriteFileBytes(Etc + "hosts", "");
    ApplyHosts(Steps, entries);
    const std::string once = ReadFileBytes(Etc + "hosts");
    EXPECT_EQ(once, kBlockStart + entries[0].substr(0, entries[0].find('|')) + "\t" +
                        entries[0].substr(entries[0].find('|') + 1) + "\r\n" +
                        entries[1].substr(0, entries[1].find('|')) + "\t" +
                        entries[1].substr(entries[1].find('|') + 1) + "\r\n" + kBlockEnd);
    ApplyHosts(Steps, entries);
    EXPECT_EQ(ReadFileBytes(Etc + "hosts"), once) << entries[1];
  }
}

TEST_F(HostsTest, PrefersHostsMsn) {
  WriteFileBytes(Etc + "hosts", "plain\n");
  WriteFileBytes(Etc + "hosts.msn", "");
  ApplyHosts(Steps, Entries({"192.0.2.10|login"}));
  EXPECT_EQ(ReadFileBytes(Etc + "hosts"), "plain\n");
  EXPECT_EQ(ReadFileBytes(Etc + "hosts.msn"), kBlockStart + "192.0.2.10\tlogin\r\n" + kBlockEnd);
}

TEST_F(HostsTest, FailuresLeaveTheFileAsItWas) {
  WriteFileBytes(Etc + "hosts", "127.0.0.1 localhost\n");
  ApplyHosts(Steps, Entries({"FAIL"}));
  EXPECT_THROW(ApplyHosts(Steps, Entries({"192.0.2.10|a", "lonely"})), EStringListError);
  EXPECT_EQ(ReadFileBytes(Etc + "hosts"), "127.0.0.1 localhost\n");
  EXPECT_EQ(Window.Take(), Events{});
  std::filesystem::remove(Etc + "hosts");
  EXPECT_THROW(ApplyHosts(Steps, Entries({"192.0.2.10|a"})), EInOutError);
}

// An entry must be an address and a host name and nothing else: the list is not to write lines of
// its own making into the hosts file. The run and the copy with administrator rights both refuse.
TEST_F(HostsTest, AnEntryThatIsNoAddressAndHostNameEndsTheMergeBeforeAnythingIsWritten) {
  const std::string before = "127.0.0.1 localhost\n10.0.0.9 login\n";
  const std::string longest(253, 'a');
  for (const std::string& bad : {
           std::string("1.2.3|login"),
           std::string("256.0.0.1|login"),
           std::string("01.2.3.4|login"),
           std::string("1.2.3.4 |login"),
           std::string("1.2.3.4\t1.2.3.5|login"),
           std::string("fe80::1%1|login"),
           std::string("1::2::3|login"),
           std::string("login|1.2.3.4"),
           std::string("192.0.2.10|log in"),
           std::string("192.0.2.10|login#x"),
           std::string("192.0.2.10|login\r\n1.2.3.4 other"),
           std::string("192.0.2.10|caf\xc3\xa9"),
           std::string("192.0.2.10|a*"),
           "192.0.2.10|" + longest + "a",
       }) {
    WriteFileBytes(Etc + "hosts", before);
    const TStringList entries = Entries({"192.0.2.11|fine", bad.c_str()});
    EXPECT_THROW(ApplyHosts(Steps, entries), EConvertError) << bad;
    EXPECT_EQ(MergeHostsCommand(System, EncodeHostsEntries(entries)), 1) << bad;
    EXPECT_EQ(ReadFileBytes(Etc + "hosts"), before) << bad;
  }
  EXPECT_EQ(Window.Take(), Events{});
  ExpectOnlyTheHostsFileAdded();

  // What is allowed at the edges, merged by the copy with administrator rights as by the run.
  const TStringList good =
      Entries({"0.0.0.0|A-b_c.d", "::ffff:192.0.2.1|six", ("2001:DB8::1|" + longest).c_str()});
  const std::string merged = "127.0.0.1 localhost\r\n#10.0.0.9 login\r\n" + kBlockStart +
                             "0.0.0.0\tA-b_c.d\r\n::ffff:192.0.2.1\tsix\r\n2001:DB8::1\t" +
                             longest + "\r\n192.0.2.10\tlogin\r\n" + kBlockEnd;
  TStringList withLogin = good;
  withLogin.Add("192.0.2.10|login");
  WriteFileBytes(Etc + "hosts", before);
  EXPECT_EQ(MergeHostsCommand(System, EncodeHostsEntries(withLogin)), 0);
  EXPECT_EQ(ReadFileBytes(Etc + "hosts"), merged);
  WriteFileBytes(Etc + "hosts", before);
  ApplyHosts(Steps, withLogin);
  EXPECT_EQ(ReadFileBytes(Etc + "hosts"), merged);
}

TEST(HostAddress, IPv4IsADottedQuadOfDecimalNumbersUpTo255) {
  const struct {
    const char* text;
    bool address;
  } cases[] = {
      {"0.0.0.0", true},     {"192.0.2.10", true},  {"255.255.255.255", true},
      {"1.2.3", false},      {"1.2.3.4.5", false},  {"1.2.3.4.", false},
      {".1.2.3", false},     {"1..2.3", false},     {"256.1.1.1", false},
      {"1.2.3.1000", false}, {"01.2.3.4", false},   {"1.2.3.00", false},
      {"0x1.2.3.4", false},  {"+1.2.3.4", false},   {" 1.2.3.4", false},
      {"1.2.3.4 ", false},   {"1.2.3.4/24", false}, {"", false},
      {"::1", false},        {"1.2.3.a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsIPv4Address(c.text), c.address) << c.text;
}

TEST(HostAddress, IPv6TakesItsTextFormsWithoutAZone) {
  const struct {
    const char* text;
    bool address;
  } cases[] = {
      {"::", true},
      {"::1", true},
      {"1::", true},
      {"1:2:3:4:5:6:7:8", true},
      {"2001:DB8:0:0:8:800:200C:417A", true},
      {"2001:db8::8:800:200c:417a", true},
      {"1:2:3:4:5:6:7::", true},
      {"::2:3:4:5:6:7:8", true},
      {"0000:0:00:000:0:0:0:1", true},
      {"::ffff:192.0.2.1", true},
      {"::192.0.2.1", true},
      {"1:2:3:4:5:6:192.0.2.1", true},
      {"1:2:3:4:5::192.0.2.1", true},
      {"", false},
      {":", false},
      {":::", false},
      {"1:2:3:4:5:6:7", false},
      {"1:2:3:4:5:6:7:8:9", false},
      {"1:2:3:4:5:6:7:8::", false},
      {"::1:2:3:4:5:6:7:8", false},
      {"1:2:3:4::5:6:7:8", false},
      {"1::2::3", false},
      {"1:::2", false},
      {":1::", false},
      {"::1:", false},
      {"1:2:3:4:5:6:7:", false},
      {"12345::", false},
      {"g::", false},
      {"fe80::1%eth0", false},
      {"fe80::1%1", false},
      {"[::1]", false},
      {"::1.2.3", false},
      {"::1.2.3.04", false},
      {"::256.1.1.1", false},
      {"1:2:3:4:5:6:7:192.0.2.1", false},
      {"192.0.2.1::", false},
      {"::192.0.2.1:1", false},
      {"::1 ", false},
      {"192.0.2.1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsIPv6Address(c.text), c.address) << c.text;
}

TEST(HostAddress, AHostNameIsUpTo253LettersDigitsHyphensUnderscoresAndDots) {
  const struct {
    std::string text;
    bool name;
  } cases[] = {
      {"login", true},
      {"Login.Example-1.com", true},
      {"_srv.a", true},
      {"a..b", true},
      {std::string(253, 'x'), true},
      {"", false},
      {std::string(254, 'x'), false},
      {"a b", false},
      {"a\tb", false},
      {"a#b", false},
      {"a|b", false},
      {"a*", false},
      {"caf\xc3\xa9", false},
      {"a/b", false},
      {"a:b", false},
      {"a\rb", false},
      {"a%b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsHostName(c.text), c.name) << c.text;
}

TEST_F(HostsTest, ARefusedWriteRunsTheMergeWithAdministratorRightsWhenThePlayerAgrees) {
  const std::string before = "127.0.0.1 localhost\r\n10.0.0.9 loginhost\r\n";
  WriteFileBytes(Etc + "hosts", before);
  System.DeniedFolder = Etc;  // the player may not write there
  std::vector<std::string> handed;
  std::vector<std::string> programs;
  bool agrees = false;
  // Stands in for the elevated copy of the launcher: the same merge, with the rights to write.
  System.Elevate = [&](const std::string& program, const std::string& arguments) {
    programs.push_back(program);
    const std::string prefix = std::string(kMergeHostsSwitch) + " ";
    EXPECT_EQ(arguments.rfind(prefix, 0), 0u) << arguments;
    const std::string word = arguments.substr(prefix.size());
    for (const std::string& entry : DecodeHostsEntries(word)) handed.push_back(entry);
    if (!agrees) return -1;
    System.DeniedFolder.clear();
    const int code = MergeHostsCommand(System, word);
    System.DeniedFolder = Etc;
    return code;
  };
  const TStringList entries = Entries({"192.0.2.10|loginhost", "192.0.2.11|chat.host"});

  EXPECT_THROW(ApplyHosts(Steps, entries), EInOutError);  // the player declines
  EXPECT_EQ(ReadFileBytes(Etc + "hosts"), before);
  EXPECT_EQ(Window.Take(), Events{"status Applying changes to Hosts"});

  agrees = true;
  handed.clear();
  ApplyHosts(Steps, entries);
  EXPECT_EQ(handed, (std::vector<std::string>{"192.0.2.10|loginhost", "192.0.2.11|chat.host"}));
  EXPECT_EQ(programs, std::vector<std::string>(2, System.ProgramPath()));
  EXPECT_EQ(ReadFileBytes(Etc + "hosts"), "127.0.0.1 localhost\r\n#10.0.0.9 loginhost\r\n" +
                                              kBlockStart + "192.0.2.10\tloginhost\r\n" +
                                              "192.0.2.11\tchat.host\r\n" + kBlockEnd);
  EXPECT_EQ(Window.Take(), kWritten);

  // Without a way to get the rights, and for any other failure, the step fails at once.
  System.Elevate = nullptr;
  EXPECT_THROW(ApplyHosts(Steps, Entries({"192.0.2.12|other"})), EAccessDenied);
  System.DeniedFolder.clear();
  System.FailCall(1, TCall::Write);  // the disk is full
  System.Elevate = [](const std::string&, const std::string&) {
    ADD_FAILURE() << "asked for rights after a failure of another kind";
    return -1;
  };
  EXPECT_THROW(ApplyHosts(Steps, Entries({"192.0.2.12|other"})), EInOutError);
}

TEST_F(HostsTest, WhereNoFileCanBeMadeBesideItTheFileIsRewrittenInPlace) {
  WriteFileBytes(Etc + "hosts", "127.0.0.1 localhost\n");
  std::filesystem::create_directories(Etc + "hosts.gp~");  // nothing can be created there
  ApplyHosts(Steps, Entries({"192.0.2.10|loginhost"}));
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
