// Whole runs of a launcher built with a list key: it takes only lists that the key signed, for a
// revision not below the installed one, and a refused list changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/ListSignature.h"
#include "tests/RunFixture.h"
#include "tests/TestKeys.h"

namespace {

namespace fs = std::filesystem;
using Events = std::vector<std::string>;

// The hosts file that every run finds: the lists' entry is not in it yet.
const std::string kHosts = "127.0.0.1 localhost\r\n10.0.0.9 loginhost\r\n";

class SignedRunTest : public RunTest {
 protected:
  SignedRunTest() {
    Settings.ListKey = TestPublicKey("list");
    Install("launcher.exe", "launcher A");
    Install("data/a.dat", "stale");
    System.WindowsDir = Dir / "windows";
    fs::create_directories(Etc);
    WriteFileBytes(Etc + "hosts", kHosts);
  }

  // A list of revision with a changed file, as a package; with everything, also a host entry
  // and a new launcher.
  std::string ListPackage(int32_t revision, bool everything) {
    const std::string extra = "[hosts]\r\n192.0.2.10|loginhost\r\n[/hosts]\r\n[self]\r\n" +
                              Publish("launcher.exe", "launcher B") + "\r\n[/self]\r\n";
    return Compress("[settings]\r\nRev|" + std::to_string(revision) + "\r\nModHosts|" +
                    (everything ? "1" : "0") + "\r\n[/settings]\r\n" + (everything ? extra : "") +
                    "[files_normal]\r\n" + Publish("data\\a.dat", "new") +
                    "\r\n[/files_normal]\r\n");
  }

  void Serve(const std::string& package, const std::string& signature) {
    WriteFileBytes(Served("files.lst.bz2"), package);
    WriteFileBytes(Served("files.lst.bz2.minisig"), signature);
  }

  // Every file of the installation with its content.
  std::map<std::string, std::string> Installation() {
    std::map<std::string, std::string> files;
    for (const std::string& path : FilesIn(Dir / "inst"))
      files[path] = ReadFileBytes(Installed(path));
    return files;
  }

  // The run refused the list and took no step after it: it asked the server for the list and its
  // signature only, showed no status of a later step (the hosts, the checks, a download), started
  // no update script, stored no revision and changed neither the installation nor the hosts file.
  void ExpectRefused(const Events& events, const ServerRequests& requests,
                     const std::map<std::string, std::string>& installation, int32_t known,
                     const std::string& what) {
    EXPECT_EQ(LastEvents(events, 2), (Events{"status Update Failed", "show"})) << what;
    Events statuses;
    for (const std::string& e : events) {
      EXPECT_NE(e.rfind("revision", 0), 0u) << what << ": " << e;
      // "status " alone is the list step's own, once the list is fetched.
      if (e.rfind("status ", 0) == 0 && e != "status ") statuses.push_back(e);
    }
    EXPECT_EQ(statuses, (Events{"status Downloading updates list", "status Update Failed"}))
        << what;
    for (const std::string& request : requests.Since())
      EXPECT_NE(request.find("/srv/files.lst.bz2"), std::string::npos) << what << ": " << request;
    EXPECT_EQ(System.StartedScripts(), std::vector<std::string>{}) << what;
    EXPECT_EQ(Settings.KnownRevision, known) << what;
    EXPECT_EQ(Installation(), installation) << what;
    EXPECT_EQ(ReadFileBytes(Etc + "hosts"), kHosts) << what;
  }

  // The hosts files' folder in the Windows folder that the tests' system names.
  const std::string Etc = Dir / "windows/system32/drivers/etc/";
};

TEST_F(SignedRunTest, ASignedListRunsAsWithoutAKey) {
  Settings.KnownRevision = 4;
  const std::string package = ListPackage(5, false);
  Serve(package, TestSignature("list", package, ListTrustedComment(5, 1800000000)));
  Execute();
  const Events signedRun = Window.Take();
  EXPECT_EQ(LastEvents(signedRun, 3),
            (Events{"revision 5", "status All the files have been updated", "show"}));
  EXPECT_EQ(ReadFileBytes(Installed("data/a.dat")), "new");

  // The same run by a launcher without a key, from the same installation.
  Settings.KnownRevision = 4;
  Install("data/a.dat", "stale");
  Settings.ListKey.clear();
  Execute();
  EXPECT_EQ(Window.Take(), signedRun);
}

TEST_F(SignedRunTest, ARefusedListChangesNothing) {
  const std::string package = ListPackage(5, true);
  const std::string good = TestSignature("list", package, "rev:5");
  std::string damaged = package;
  damaged[damaged.size() / 2] ^= 1;
  std::string flipped = good;
  const size_t inSignature = good.find('\n') + 20;
  flipped[inSignature] = flipped[inSignature] == 'A' ? 'B' : 'A';
  const struct {
    const char* what;
    std::string package;
    std::string signature;  // none when empty
    int32_t known;
  } cases[] = {
      {"no signature", package, "", -1},
      {"another key's", package, TestSignature("other", package, "rev:5"), -1},
      {"a flipped byte in the list", damaged, good, -1},
      {"a flipped byte in the signature", package, flipped, -1},
      {"a signature for another revision", package, TestSignature("list", package, "rev:6"), -1},
      {"an older list than installed", package, good, 6},
      {"an error page", package, "<html><body><h1>404 Not Found</h1></body></html>\n", -1},
      {"a huge signature", package, good + std::string(100000, 'x'), -1},
      {"minisign's own trusted comment", package,
       TestSignature("list", package, "timestamp:1800000000\tfile:files.lst.bz2\thashed"), -1},
  };
  const auto before = Installation();
  for (const auto& c : cases) {
    Serve(c.package, c.signature);
    if (c.signature.empty()) fs::remove(Served("files.lst.bz2.minisig"));
    Settings.KnownRevision = c.known;
    const ServerRequests requests(Dir);
    Execute();
    ExpectRefused(Window.Take(), requests, before, c.known, c.what);
  }
}

// A launcher built with a revision floor takes no signed list below it, even where no revision
// is stored (a new player, another account, a cleared registry value), and the stored revision
// still counts when it is the higher of the two.
TEST_F(SignedRunTest, TheRevisionFloorHoldsWhateverIsStored) {
  const struct {
    int32_t floor, known, list;
    bool accepted;
  } cases[] = {
      {6, -1, 5, false}, {6, -1, 6, true}, {6, -1, 7, true},
      {5, 7, 6, false},  {0, -1, 0, true}, {2147483647, -1, 2147483646, false},
  };
  for (const auto& c : cases) {
    const std::string what = "floor " + std::to_string(c.floor) + ", stored " +
                             std::to_string(c.known) + ", list " + std::to_string(c.list);
    Install("data/a.dat", "stale");
    const auto before = Installation();
    const std::string package = ListPackage(c.list, false);
    Serve(package, TestSignature("list", package, ListTrustedComment(c.list, 1800000000)));
    Settings.MinRevision = c.floor;
    Settings.KnownRevision = c.known;
    const ServerRequests requests(Dir);
    Execute();
    const Events events = Window.Take();
    if (c.accepted) {
      EXPECT_EQ(LastEvents(events, 3), (Events{"revision " + std::to_string(c.list),
                                               "status All the files have been updated", "show"}))
          << what;
      EXPECT_EQ(ReadFileBytes(Installed("data/a.dat")), "new") << what;
    } else {
      ExpectRefused(events, requests, before, c.known, what);
    }
    EXPECT_FALSE(fs::exists(Installed("files.lst"))) << what;
  }
}

}  // namespace
