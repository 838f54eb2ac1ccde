// Publishing into a served folder that another account may write too, as a web server's deploy
// user or a shared host may: the tool signs and publishes only what it made, writes nothing
// through a link it finds there, and has each file on disk before its name is published.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "tests/TestKeys.h"
#include "tests/publish/PublishFixture.h"
#include "tools/publish/build/Placement.h"
#include "util/Exceptions.h"

namespace {

namespace fs = std::filesystem;

const std::string kAttackersList =
    "[settings]\r\nRev|2\r\nModHosts|0\r\n[/settings]\r\n[files_normal]\r\n"
    "attacker.exe|0123456789abcdef0123456789abcdef|99\r\n[/files_normal]\r\n";

// The other account: the first time a file called name appears in folder (made, or written and
// closed, as event says), it renames a file of its own with bytes over it at once.
class Swapper {
 public:
  Swapper(const std::string& folder, const std::string& name, uint32_t event,
          const std::string& bytes, const std::string& spare)
      : Descriptor(inotify_init1(IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(Descriptor, folder.c_str(), event), 0) << folder;
    WriteFileBytes(spare, bytes);
    Watcher = std::thread([=, this] {
      alignas(inotify_event) char buffer[65536];
      while (!Stop && !Swapped) {
        pollfd ready{Descriptor, POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0) continue;
        const ssize_t got = read(Descriptor, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got && !Swapped;) {
          const auto* seen = reinterpret_cast<const inotify_event*>(buffer + at);
          if (seen->len > 0 && name == seen->name) {
            std::error_code error;
            fs::rename(spare, folder + "/" + name, error);
            Swapped = !error;
          }
          at += static_cast<ssize_t>(sizeof(inotify_event) + seen->len);
        }
      }
    });
  }
  ~Swapper() {
    Stop = true;
    Watcher.join();
    close(Descriptor);
  }

  std::atomic<bool> Swapped{false};

 private:
  int Descriptor;
  std::atomic<bool> Stop{false};
  std::thread Watcher;
};

class ServedFolderTest : public PublishTest {
 protected:
  void SetUp() override {
    Put("a.dat", "first a");
    Put("data/b.dat", PseudoRandomBytes(300000, 1));
  }

  ToolRun PublishSigned(const std::string& more = "") {
    return RunTool(Dir, "build '" + Release() + "' '" + Patch() + "' --quiet --sign '" +
                            TestKeyFile("list.key") + "' " + more);
  }

  // Whether Debian's minisign finds the served list package signed by the tests' key.
  bool MinisignVerifies() const {
    return Shell("minisign -V -p '" + TestKeyFile("list.pub") + "' -m '" + Patch() +
                 "/files.lst.bz2' >/dev/null 2>&1") == 0;
  }

  // That the served folder is the tool's own publish of the release: the list package holds the
  // served list, which names every release file with its digest, every package holds its file,
  // and minisign checks the signature.
  void ExpectTheToolsOwnPublish(const std::string& what, int32_t revision) const {
    EXPECT_EQ(Extract(Patch() + "/files.lst.bz2"), ReadFileBytes(Patch() + "/files.lst")) << what;
    const FileList list = Published();
    EXPECT_EQ(list.Revision, revision) << what;
    ASSERT_EQ(list.Normal.size(), 2u) << what;
    for (const auto& [entry, path] : {std::pair{list.Normal[0], std::string("a.dat")},
                                      std::pair{list.Normal[1], std::string("data/b.dat")}}) {
      EXPECT_EQ(entry.Md5, Md5Hex(ReadFileBytes(Release() + "/" + path))) << what << path;
      EXPECT_TRUE(Extract(Patch() + "/" + path + ".bz2") == ReadFileBytes(Release() + "/" + path))
          << what << ": " << path;
    }
    EXPECT_TRUE(MinisignVerifies()) << what;
  }
};

TEST_F(ServedFolderTest, AFileSwappedMidPublishIsNeverSignedNorServed) {
  const std::string attackersPackage = Compress(kAttackersList);
  const struct {
    const char* what;
    const char* name;  // swapped under this name
    uint32_t event;    // at this moment
    std::string bytes;
  } cases[] = {
      {"a package as it is made", "a.dat.bz2.publish-tmp", IN_CREATE, Compress("attacker")},
      {"a package once written", "a.dat.bz2.publish-tmp", IN_CLOSE_WRITE, Compress("attacker")},
      {"the list as it is made", "files.lst.publish-tmp", IN_CREATE, kAttackersList},
      {"the list once written", "files.lst.publish-tmp", IN_CLOSE_WRITE, kAttackersList},
      {"the list package as it is made", "files.lst.bz2.publish-tmp", IN_CREATE, attackersPackage},
      {"the list package once written", "files.lst.bz2.publish-tmp", IN_CLOSE_WRITE,
       attackersPackage},
      {"the signature as it is made", "files.lst.bz2.minisig.publish-tmp", IN_CREATE,
       TestSignature("other", attackersPackage, "rev:2")},
      {"the signature once written", "files.lst.bz2.minisig.publish-tmp", IN_CLOSE_WRITE,
       TestSignature("other", attackersPackage, "rev:2")},
  };
  for (const auto& c : cases) {
    fs::remove_all(Patch());
    Put("a.dat", "first a");
    ASSERT_EQ(PublishSigned().Status, 0) << c.what;
    Put("a.dat", std::string("second a, ") + c.what);
    const auto before = Snapshot(Patch());
    ToolRun run;
    {
      Swapper swapper(Patch(), c.name, c.event, c.bytes, Dir / "spare");
      run = PublishSigned();
      EXPECT_TRUE(swapper.Swapped) << c.what << ": the file was not swapped";
    }
    EXPECT_EQ(Extract(Patch() + "/files.lst.bz2").find("attacker"), std::string::npos) << c.what;
    if (run.Status == 0) {
      // The swap came after the file had taken its name.
      ExpectTheToolsOwnPublish(c.what, 2);
      continue;
    }
    EXPECT_EQ(run.Status, 2) << c.what << ": " << run.Err;
    EXPECT_NE(run.Err.find("another program replaced"), std::string::npos) << c.what << run.Err;
    ExpectUnchanged(Patch(), before, c.what);
    EXPECT_TRUE(MinisignVerifies()) << c.what;
  }
}

TEST_F(ServedFolderTest, AFileIsPutInPlaceOnlyWhileItsNameHoldsTheFileWritten) {
  // What another program does to the new file's name between its writing and its placing.
  const struct {
    const char* what;
    std::function<void(const std::string& name)> act;
  } cases[] = {
      {"another file renamed over it",
       [&](const std::string& name) {
         WriteFileBytes(Dir / "spare", "attacker");
         fs::rename(Dir / "spare", name);
       }},
      {"removed, and made again with the same bytes",
       [](const std::string& name) {
         fs::remove(name);
         WriteFileBytes(name, "new");
       }},
      {"a link to it in its place",
       [&](const std::string& name) {
         fs::rename(name, Dir / "moved");
         fs::create_symlink(Dir / "moved", name);
       }},
  };
  for (const auto& c : cases) {
    fs::remove_all(Patch());
    fs::create_directories(Patch());
    const std::string target = Patch() + "/x.dat.bz2";
    WriteFileBytes(target, "old");
    try {
      TPlacement placement;
      TNewFile file = placement.Create(target);
      file.Write("new", 3);
      file.Complete();
      c.act(file.Path());
      placement.Finish(file);
      ADD_FAILURE() << c.what << ": put in place";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message, "Cannot put \"" + target + "\" in place: \"" + target +
                               ".publish-tmp\" is no longer the file written: another program "
                               "replaced it")
          << c.what;
    }
    EXPECT_EQ(ReadFileBytes(target), "old") << c.what;
    EXPECT_EQ(Snapshot(Patch()).size(), 1u) << c.what;
  }
}

TEST_F(ServedFolderTest, NothingIsWrittenThroughALinkFoundInTheFolder) {
  ASSERT_EQ(PublishSigned().Status, 0);
  Put("a.dat", "second a");
  Put("data/b.dat", PseudoRandomBytes(300000, 2));
  // Links where the tool puts its new files and the second names of the files it replaces,
  // leading to files of the publishing account, and nowhere.
  fs::create_directory(Dir / "outside");
  const char* const names[] = {
      "a.dat.bz2.publish-tmp",     "data/b.dat.bz2.publish-tmp",        "files.lst.publish-tmp",
      "files.lst.bz2.publish-tmp", "files.lst.bz2.minisig.publish-tmp", "a.dat.bz2.publish-old",
      "files.lst.bz2.publish-old"};
  int n = 0;
  for (const char* name : names) {
    const std::string target = Dir / ("outside/" + std::to_string(n++));
    if (n % 2 == 0) WriteFileBytes(target, "precious");
    fs::create_symlink(target, Patch() + "/" + name);
  }
  const ToolRun run = PublishSigned();
  EXPECT_EQ(run.Status, 0) << run.Err;
  for (int i = 0; i < n; ++i) {
    const std::string target = Dir / ("outside/" + std::to_string(i));
    if (i % 2 == 1)
      EXPECT_EQ(ReadFileBytes(target), "precious") << names[i];
    else
      EXPECT_FALSE(fs::exists(target)) << names[i];
  }
  for (const auto& [name, state] : Snapshot(Patch()))
    EXPECT_EQ(name.find(".publish-"), std::string::npos) << name;
  ExpectTheToolsOwnPublish("after links", 2);
}

// One system call as strace shows it: its name, its arguments' text and its result.
struct Call {
  std::string Name;
  std::string Arguments;
  long Result = -1;
};

// The calls in an strace log of a process and its threads, a call that strace shows in two
// pieces joined again.
std::vector<Call> ReadTrace(const std::string& log) {
  std::vector<Call> calls;
  std::map<std::string, std::string> unfinished;  // by thread
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const size_t blank = line.find(' ');
    const std::string thread = line.substr(0, blank);
    std::string text = line.substr(line.find_first_not_of(' ', blank));
    const std::string pending = " <unfinished ...>";
    if (text.size() > pending.size() && text.ends_with(pending)) {
      unfinished[thread] = text.substr(0, text.size() - pending.size());
      continue;
    }
    if (text.starts_with("<... ")) text = unfinished[thread] + text.substr(text.find('>') + 1);
    const size_t open = text.find('('), equals = text.rfind(" = ");
    const size_t close = text.rfind(')', equals);
    if (open == std::string::npos || equals == std::string::npos || close < open) continue;
    calls.push_back({text.substr(0, open), text.substr(open + 1, close - open - 1),
                     std::strtol(text.c_str() + equals + 3, nullptr, 10)});
  }
  return calls;
}

// The first quoted path in a call's arguments, and the second.
std::string QuotedPath(const std::string& arguments, int which = 0) {
  size_t start = arguments.find('"');
  if (which == 1) start = arguments.find('"', arguments.find('"', start + 1) + 1);
  return arguments.substr(start + 1, arguments.find('"', start + 1) - start - 1);
}

TEST_F(ServedFolderTest, EveryFileIsMadeAnewAndOnDiskBeforeItTakesItsName) {
  ASSERT_EQ(PublishSigned().Status, 0);
  Put("a.dat", "second a");
  Put("c.dat", "new c");
  const std::string log = Dir / "trace";
  const std::string command = "strace -f -o '" + log + "' -e trace=openat,fsync,close,rename '" +
                              FolderFromEnvironment("GLINTPOST_PUBLISH") + "' build '" + Release() +
                              "' '" + Patch() + "' --quiet --sign '" + TestKeyFile("list.key") +
                              "' </dev/null >/dev/null 2>&1";
  ASSERT_EQ(Shell(command), 0) << ReadFileBytes(log);
  const std::string patch = Patch();

  std::map<long, std::string> open;    // descriptors of new files and of the patch folder
  std::map<std::string, bool> onDisk;  // new files by their temporary names
  std::vector<std::string> placed;
  bool folderSyncedSincePlacing = true, listPlaced = false;
  for (const Call& call : ReadTrace(ReadFileBytes(log))) {
    if (call.Name == "openat" && call.Result >= 0) {
      const std::string path = QuotedPath(call.Arguments);
      if (path.ends_with(".publish-tmp")) {
        EXPECT_NE(call.Arguments.find("O_CREAT|O_EXCL|O_NOFOLLOW"), std::string::npos)
            << call.Arguments;
        open[call.Result] = path;
        onDisk[path] = false;
      } else if (path == patch && call.Arguments.find("O_DIRECTORY") != std::string::npos) {
        open[call.Result] = path;
      }
    } else if (call.Name == "fsync" && call.Result == 0) {
      const long fd = std::strtol(call.Arguments.c_str(), nullptr, 10);
      if (!open.count(fd)) continue;
      if (open[fd] == patch)
        folderSyncedSincePlacing = true;
      else
        onDisk[open[fd]] = true;
    } else if (call.Name == "close") {
      open.erase(std::strtol(call.Arguments.c_str(), nullptr, 10));
    } else if (call.Name == "rename" && call.Result == 0) {
      const std::string from = QuotedPath(call.Arguments), to = QuotedPath(call.Arguments, 1);
      if (!from.ends_with(".publish-tmp")) continue;
      EXPECT_TRUE(onDisk[from]) << from << " takes its name before its data is on disk";
      // The history store beside the folder is no part of what is served.
      if (!to.starts_with(patch + "/")) continue;
      if (to == patch + "/files.lst.bz2") {
        EXPECT_TRUE(folderSyncedSincePlacing) << "the list goes in place before the names it "
                                                 "follows are on disk";
        listPlaced = true;
      }
      folderSyncedSincePlacing = false;
      placed.push_back(to.substr(patch.size() + 1));
    }
  }
  EXPECT_EQ(placed, (std::vector<std::string>{"a.dat.bz2", "c.dat.bz2", "files.lst",
                                              "files.lst.bz2.minisig", "files.lst.bz2"}));
  EXPECT_TRUE(listPlaced);
  EXPECT_TRUE(folderSyncedSincePlacing) << "the list's new name is not put on disk";
}

}  // namespace
