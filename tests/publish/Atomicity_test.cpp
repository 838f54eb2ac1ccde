#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "engine/BZip2.h"
#include "engine/GetFilesThr.h"
#include "engine/md5.h"
#include "tests/RecordingWindow.h"
#include "tests/TestKeys.h"
#include "tests/WindowThread.h"
#include "tests/publish/PublishFixture.h"
#include "tools/publish/common/ListReading.h"
#include "tools/publish/common/Unpack.h"
#include "tools/publish/verify/HttpStream.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

namespace {

using Digests = std::map<std::string, std::set<std::string>>;

// What a client sees: the list, then the packages it names. A client may start its first
// download as soon as it has the list, so every package must be there by then: the folder is
// asked at once, which takes far less than a download. When download is set, every package is
// then fetched too; it may already hold a newer version of its file than the list names, since
// changed packages go in place before the list, but it must be whole.
std::vector<std::string> FetchAsAClient(const std::string& url, const std::string& folder,
                                        const Digests& published, bool download) {
  std::vector<std::string> problems;
  FileList list;
  try {
    THttpStream package(url + "files.lst.bz2");
    list = ReadListPackage(package, problems);
  } catch (const EBZip2Error& e) {
    return {"files.lst.bz2: " + e.Message};
  }
  for (const auto* section : {&list.Critical, &list.Normal})
    for (const ListEntry& entry : *section)
      if (!std::filesystem::exists(folder + "/" + ReplaceAll(entry.Name, "\\", "/") + ".bz2"))
        problems.push_back(entry.Name + ": missing");
  if (!download) return problems;
  for (const auto* section : {&list.Critical, &list.Normal}) {
    for (const ListEntry& entry : *section) {
      TMD5Context digest;
      try {
        THttpStream package(url + ReplaceAll(entry.Name, "\\", "/") + ".bz2");
        Unpack(package, [&](const char* data, size_t size) { digest.Update(data, size); });
      } catch (const EBZip2Error& e) {
        problems.push_back(entry.Name + ": " + e.Message);
        continue;
      }
      const auto versions = published.find(entry.Name);
      if (versions == published.end() || !versions->second.count(DigestToHex(digest.Final())))
        problems.push_back(entry.Name + ": contents never published");
    }
  }
  return problems;
}

TEST_F(PublishTest, AClientReadingDuringPublishesNeverSeesAMissingOrPartialPackage) {
  // Every round changes some files and adds others; none leaves, so that a package named by any
  // list published so far stays on the server.
  constexpr int kRounds = 6, kFiles = 16, kAdded = 4;
  std::vector<std::map<std::string, std::string>> rounds(kRounds + 1);
  Digests published;
  for (int round = 0; round <= kRounds; ++round) {
    for (int f = 0; f < kFiles + kAdded * round; ++f) {
      if (round > 0 && f % 4 != round % 4 && f < kFiles + kAdded * (round - 1)) continue;
      const std::string path = "data/f" + std::to_string(f) + ".dat";
      const auto seed = static_cast<unsigned>(round * 100 + f);
      const std::string bytes = PseudoRandomBytes(20000 + 997u * static_cast<unsigned>(f), seed) +
                                std::string(30000, static_cast<char>('a' + round));
      rounds[static_cast<size_t>(round)][path] = bytes;
      published["data\\f" + std::to_string(f) + ".dat"].insert(Md5Hex(bytes));
    }
  }
  for (const auto& [path, bytes] : rounds[0]) Put(path, bytes);
  BuildOptions options = Options();
  options.Jobs = 1;
  Build(options);

  const std::string url = PatchUrl();
  std::atomic<bool> stop{false};
  std::atomic<int> fetches{0};
  std::vector<std::string> problems;
  std::thread client([&] {
    while (!stop) {
      // Lists are fetched often, to catch any moment of a publish; packages now and then.
      const std::vector<std::string> found =
          FetchAsAClient(url, Patch(), published, fetches % 10 == 0);
      problems.insert(problems.end(), found.begin(), found.end());
      ++fetches;
    }
  });
  for (int round = 1; round <= kRounds; ++round) {
    for (const auto& [path, bytes] : rounds[static_cast<size_t>(round)]) Put(path, bytes);
    Build(options);
  }
  // One more whole fetch of the final release.
  for (const int seen = fetches; fetches < seen + 11;) std::this_thread::yield();
  stop = true;
  client.join();
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(Published().Normal.size(), static_cast<size_t>(kFiles + kAdded * kRounds));
}

// The folder's changes as the kernel reports them, in order: "create NAME", "move NAME" (a name
// renamed into place) and "delete NAME", NAME relative to the patch folder.
class FolderEvents {
 public:
  explicit FolderEvents(const std::vector<std::string>& folders, const std::string& base)
      : Descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::string& folder : folders) {
      const int watch = inotify_add_watch(Descriptor, (base + folder).c_str(),
                                          IN_CREATE | IN_MOVED_TO | IN_DELETE);
      EXPECT_GE(watch, 0) << folder;
      Prefixes[watch] = folder.empty() ? "" : folder.substr(1) + "/";
    }
  }
  ~FolderEvents() { close(Descriptor); }

  std::vector<std::string> Read() {
    std::vector<std::string> events;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t got; (got = read(Descriptor, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const char* kind = event->mask & IN_CREATE     ? "create "
                           : event->mask & IN_MOVED_TO ? "move "
                                                       : "delete ";
        events.push_back(kind + Prefixes[event->wd] + event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return events;
  }

 private:
  int Descriptor;
  std::map<int, std::string> Prefixes;
};

TEST_F(PublishTest, LaunchersRunningDuringSignedPublishesNeverRefuseAList) {
  constexpr int kRounds = 40, kFiles = 8;
  for (int f = 0; f < kFiles; ++f)
    Put("data/f" + std::to_string(f) + ".dat", PseudoRandomBytes(2000, static_cast<unsigned>(f)));
  BuildOptions options = Options();
  options.SecretKey = TestKeyFile("list.key");
  options.Jobs = 1;
  Build(options);

  // Whole runs of a launcher with the key, one after another, installing into a folder of the
  // test's; a run that accepts its list checks the files it names.
  std::filesystem::create_directories(Dir / "inst");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(Dir / "inst");
  std::atomic<bool> stop{false};
  std::atomic<int> runs{0};
  std::vector<std::vector<std::string>> refused;
  std::thread launcher([&] {
    TestWindowThread windowThread;
    RecordingWindow window(windowThread.Id());
    while (!stop) {
      TRunSettings settings;
      settings.BaseUrl = PatchUrl();
      settings.ListKey = TestPublicKey("list");
      GFilesThread worker(window, windowThread.HandOver(), platform::RealSystem(), settings);
      worker.Execute();
      const std::vector<std::string> events = window.Take();
      if (std::find(events.begin(), events.end(), "status Checking files") == events.end())
        refused.push_back(events);
      ++runs;
    }
  });
  // Publishes come between runs as they do on a server, minutes apart: each run meets at most one,
  // at whatever moment of it.
  for (int round = 1; round <= kRounds; ++round) {
    Put("data/f" + std::to_string(round % kFiles) + ".dat",
        PseudoRandomBytes(2000, static_cast<unsigned>(100 + round)));
    Build(options);
    for (const int seen = runs; runs < seen + 2;) std::this_thread::yield();
  }
  stop = true;
  launcher.join();
  std::filesystem::current_path(previous);
  EXPECT_EQ(refused, std::vector<std::vector<std::string>>{});
  EXPECT_GT(runs, 2 * kRounds);
}

TEST_F(PublishTest, PackagesGoInPlaceBeforeTheListAndLeaveAfterIt) {
  for (const char* path : {"a.dat", "b.dat", "c.dat", "sub/d.dat"}) Put(path, path);
  Build(Options());
  FolderEvents events({"", "/sub"}, Patch());
  Put("b.dat", "changed");
  Put("e.dat", "new");
  Put("sub/f.dat", "new");
  std::filesystem::remove(Release() + "/c.dat");
  Build(Options());
  std::vector<std::string> seen = events.Read();
  // The order in which the packages are written depends on the threads; the rest does not. A
  // replaced file, the list package among them, keeps a second name until the new list is in
  // place, to be put back after a failure. The folder is locked from first to last.
  std::sort(seen.begin() + 1, seen.begin() + 4);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "create .publish-lock",
                      "create b.dat.bz2.publish-tmp",
                      "create e.dat.bz2.publish-tmp",
                      "create sub/f.dat.bz2.publish-tmp",
                      "create b.dat.bz2.publish-old",
                      "move b.dat.bz2",
                      "move e.dat.bz2",
                      "move sub/f.dat.bz2",
                      "create files.lst.publish-tmp",
                      "create files.lst.bz2.publish-tmp",
                      "create files.lst.publish-old",
                      "move files.lst",
                      "create files.lst.bz2.publish-old",
                      "move files.lst.bz2",
                      "delete b.dat.bz2.publish-old",
                      "delete files.lst.publish-old",
                      "delete files.lst.bz2.publish-old",
                      "delete c.dat.bz2",
                      "delete .publish-lock",
                  }));
}

TEST_F(PublishTest, AFailurePartWayLeavesThePublishedReleaseAsItWasAndTheNextPublishCompletes) {
  BuildOptions options = Options();
  options.Jobs = 1;  // the largest files first: their new packages are written before the failure
  // Each row puts something in the way of one step: a file where a package's folder would go
  // stops the publish before the first package goes in place, a folder where a package or the
  // list would go stops it once the packages before it are in place.
  const struct {
    const char* what;
    const char* obstacle;
    bool folder;
  } cases[] = {
      {"before the first package", "new", false},
      {"after some packages", "mid.dat.bz2", true},
      {"after every package", "files.lst", true},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(Release());
    std::filesystem::remove_all(Patch());
    Put("big1.dat", PseudoRandomBytes(300000, 1));
    Put("big2.dat", PseudoRandomBytes(200000, 2));
    Build(options);
    Put("big1.dat", PseudoRandomBytes(300000, 3));
    Put("big2.dat", PseudoRandomBytes(200000, 4));
    Put("mid.dat", "mid");
    Put("new/small.dat", "small");
    const std::string obstacle = Patch() + "/" + c.obstacle;
    std::filesystem::remove(obstacle);
    if (c.folder)
      std::filesystem::create_directory(obstacle);
    else
      WriteFileBytes(obstacle, "in the way");
    const auto before = Snapshot(Patch());
    try {
      Build(options);
      ADD_FAILURE() << c.what << ": published";
    } catch (const EInOutError& e) {
      const std::string expected = c.folder ? "Cannot put \"" + obstacle + "\" in place"
                                            : "Cannot create the folder \"" + obstacle + "\"";
      EXPECT_EQ(e.Message.rfind(expected, 0), 0u) << c.what << ": " << e.Message;
    }
    ExpectUnchanged(Patch(), before, c.what);
    ToolRun verify = RunTool(Dir, "verify --quiet '" + Patch() + "'");
    // The release is whole; a file in the way is no file of it, which verify warns of.
    EXPECT_EQ(verify.Status, 0) << c.what << ": " << verify.Err;
    EXPECT_EQ(verify.Err, c.folder ? ""
                                   : "glintpost-publish: warning: " + std::string(c.obstacle) +
                                         ": not named by the list\n")
        << c.what;

    std::filesystem::remove_all(obstacle);
    EXPECT_EQ(Build(options).Revision, 2) << c.what;
    verify = RunTool(Dir, "verify --quiet '" + Patch() + "'");
    EXPECT_EQ(verify.Status, 0) << c.what << ": " << verify.Err;
  }
}

}  // namespace
