// Every system call of a whole run failed in turn: for N = 1, 2, ... a run meets its Nth call
// failing, then the installation is checked as after a kill of the launcher (every listed file
// its old or its new version, nothing of the run left behind, the hosts file old or new, no
// revision stored for a release not wholly installed), and an undisturbed run must finish the
// job. The walk ends at the first N that the run does not reach. The run's helper threads (the
// digests ahead, the bodies read ahead) call the system too, so the count of a run, and which
// call is the Nth, may differ a little from one walk to the next. Natively only: under Wine each
// run takes a second, and the walks would take a quarter of an hour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Paths.h"
#include "tests/FailingSystem.h"
#include "tests/RunFixture.h"
#include "tests/TestDeltas.h"
#include "tests/TestFiles.h"

#ifndef _WIN32
namespace {

namespace fs = std::filesystem;

constexpr int32_t kRevision = 7;
const std::string kHostsBefore = "127.0.0.1 localhost\r\n10.0.0.9 loginhost\r\n";

// One file of the release: its listed path, its content before the run (none: missing) and in
// the release.
struct TReleaseFile {
  std::string Path;  // with "\" between folders
  std::optional<std::string> Old;
  std::string New;
  bool Critical = false;
  bool Patched = false;  // the list has a delta from the old version to the new one
};

struct TScenario {
  const char* Name;
  std::vector<TReleaseFile> Files;
  std::optional<TReleaseFile> Self;  // the launcher, in the list's self entry
  bool Hosts = false;                // the list merges a host entry
  bool Backups = false;
  long Floor;  // the calls that the walk must at least meet
};

std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

class FaultWalkTest : public RunTest {
 protected:
  // Publishes the scenario's release and makes the installation as it was before it.
  void Prepare(const TScenario& scenario) {
    std::string critical, normal, deltas;
    for (const TReleaseFile& file : scenario.Files) {
      (file.Critical ? critical : normal) += Publish(file.Path, file.New) + "\r\n";
      if (!file.Patched) continue;
      const std::string delta = MakeTestDelta(*file.Old, file.New);
      fs::create_directories(Dir / "srv/deltas");
      WriteFileBytes(Served(DeltaServedName(*file.Old, file.New)), delta);
      deltas += DeltaLine(*file.Old, file.New, delta) + "\r\n";
    }
    std::string list = "[settings]\r\nRev|" + std::to_string(kRevision) + "\r\nModHosts|" +
                       (scenario.Hosts ? "1" : "0") + "\r\n[/settings]\r\n";
    if (scenario.Hosts) list += "[hosts]\r\n192.0.2.10|loginhost\r\n[/hosts]\r\n";
    if (scenario.Self)
      list += "[self]\r\n" + Publish(scenario.Self->Path, scenario.Self->New) + "\r\n[/self]\r\n";
    list += "[files_critical]\r\n" + critical + "[/files_critical]\r\n[files_normal]\r\n" + normal +
            "[/files_normal]\r\n";
    if (!deltas.empty()) list += "[deltas]\r\n" + deltas + "[/deltas]\r\n";
    PublishList(list);
    System.WindowsDir = Dir / "windows";
    Settings.BackupFlag = scenario.Backups ? 1 : 0;
  }

  // The installation before the run.
  void Reset(const TScenario& scenario) {
    for (const fs::directory_entry& entry : fs::directory_iterator(Dir / "inst"))
      fs::remove_all(entry.path());
    for (const TReleaseFile& file : Everything(scenario))
      if (file.Old) Install(Slashed(file.Path), *file.Old);
    fs::remove_all(Dir / "windows");
    fs::create_directories(Etc());
    WriteFileBytes(Etc() + "hosts", kHostsBefore);
    Settings.KnownRevision = -1;
  }

  std::vector<TReleaseFile> Everything(const TScenario& scenario) {
    std::vector<TReleaseFile> files = scenario.Files;
    if (scenario.Self) files.push_back(*scenario.Self);
    return files;
  }

  std::string Etc() { return Dir / "windows/system32/drivers/etc/"; }

  // What the update script does once the launcher is gone: the new launcher takes its place.
  void RunScripts(const TScenario& scenario, bool started) {
    if (!started || !scenario.Self) return;
    const std::string name = Installed(scenario.Self->Path);
    if (fs::exists(name + ".New")) fs::rename(name + ".New", name);
    fs::remove(Installed("files.lst"));
    fs::remove(Installed("Update.bat"));
  }

  // The installation after a run that met a failure (when = "after N"), or after an undisturbed
  // one (done): each listed file old or new (new when done), nothing else but backups of old
  // versions, the update script and the new launcher when the script was started, what the
  // system refused to remove, and (when not done) the parts of downloads cut short.
  void Check(const TScenario& scenario, const std::string& when, bool done, bool started,
             const std::string& refusedRemoval) {
    std::vector<std::string> expected;
    bool allNew = true;
    for (const TReleaseFile& file : Everything(scenario)) {
      const std::string path = Slashed(file.Path);
      if (!fs::exists(Installed(path))) {
        EXPECT_FALSE(file.Old) << when << ": " << path << " is gone";
        EXPECT_FALSE(done) << when << ": " << path << " is missing";
        allNew = false;
        continue;
      }
      expected.push_back(path);
      const std::string content = ReadFileBytes(Installed(path));
      const bool isNew = content == file.New;
      EXPECT_TRUE(isNew || (!done && file.Old && content == *file.Old))
          << when << ": " << path << " is neither its old nor its new version";
      if (!isNew && !(scenario.Self && file.Path == scenario.Self->Path)) allNew = false;
    }
    for (const std::string& path : FilesIn(Dir / "inst")) {
      if (std::find(expected.begin(), expected.end(), path) != expected.end()) continue;
      if (path.rfind("backup/", 0) == 0 && scenario.Backups) {
        const std::string listed = path.substr(7);
        bool isOld = false;
        for (const TReleaseFile& file : scenario.Files)
          if (Slashed(file.Path) == listed && file.Old)
            isOld = ReadFileBytes(Installed(path)) == *file.Old;
        EXPECT_TRUE(isOld) << when << ": " << path << " is no backup of an old version";
        continue;
      }
      if (started && scenario.Self &&
          (path == "Update.bat" || path == Slashed(scenario.Self->Path) + ".New"))
        continue;
      if (!refusedRemoval.empty() && Slashed(Dir / ("inst/" + path)) == Slashed(refusedRemoval))
        continue;
      // A download cut short stays for the next run, which goes on with it or removes it.
      if (!done && path.rfind(std::string(kPartsFolder) + "/", 0) == 0) continue;
      ADD_FAILURE() << when << ": " << path << " is left";
    }
    const std::string hosts = ReadFileBytes(Etc() + "hosts");
    EXPECT_TRUE(hosts == kHostsBefore || (scenario.Hosts && hosts == HostsAfter))
        << when << ": the hosts file is\n"
        << hosts;
    if (done && scenario.Hosts) {
      EXPECT_EQ(hosts, HostsAfter) << when;
    }
    for (const std::string& name : FilesIn(Etc()))
      if (name != "hosts" && Slashed(Etc() + name) != Slashed(refusedRemoval))
        ADD_FAILURE() << when << ": " << name << " is left beside the hosts file";
    // Only a release that is wholly installed is recorded: the next run would not look at the
    // files of a recorded one again.
    if (Settings.KnownRevision == kRevision) {
      EXPECT_TRUE(allNew) << when << ": the revision is stored, the release is not installed";
    }
    if (done) {
      EXPECT_EQ(Settings.KnownRevision, kRevision) << when;
      EXPECT_FALSE(fs::exists(fs::path(Dir / "inst") / kPartsFolder)) << when;
    }
  }

  // Walks N over the calls of the scenario's run; prints the calls of an undisturbed run.
  void Walk(const TScenario& scenario) {
    Prepare(scenario);
    Reset(scenario);
    System.FailCall(0);
    const ServerRequests requests(Dir);
    Execute();
    const std::array<long, kCallKinds> counts = System.Counts();
    // A file with a delta is patched: its delta is fetched, its package never.
    std::string asked;
    for (const std::string& line : requests.Since()) asked += line + "\n";
    for (const TReleaseFile& file : scenario.Files)
      if (file.Patched) {
        EXPECT_NE(asked.find(DeltaServedName(*file.Old, file.New)), std::string::npos) << asked;
        EXPECT_EQ(asked.find(Slashed(file.Path) + ".bz2"), std::string::npos) << asked;
      }
    const long calls = System.Calls();
    const bool started = !System.StartedScripts().empty();
    EXPECT_EQ(started, scenario.Self.has_value());
    if (scenario.Hosts) HostsAfter = ReadFileBytes(Etc() + "hosts");
    RunScripts(scenario, started);
    Check(scenario, "undisturbed", true, started, "");
    std::printf("%s: %ld calls of an undisturbed run\n", scenario.Name, calls);
    for (size_t kind = 0; kind < kCallKinds; ++kind)
      if (counts[kind] > 0)
        std::printf("  %-14s %ld\n", CallName(static_cast<TCall>(kind)), counts[kind]);

    long n = 1;
    for (;; ++n) {
      Reset(scenario);
      System.FailCall(n);
      Window.Take();
      Execute();
      const std::string failed = System.Failed();
      if (failed.empty()) break;  // the run did not reach call n
      const std::string when =
          std::string(scenario.Name) + ", call " + std::to_string(n) + " failing (" + failed + ")";
      const std::string refused =
          System.FailedKind() == TCall::Remove ? System.FailedPath() : std::string();
      const bool startedThen = !System.StartedScripts().empty();
      const std::vector<std::string> events = Window.Take();
      EXPECT_EQ(events.empty() ? "" : events.back(), "show") << when;
      Check(scenario, when, false, startedThen, refused);
      RunScripts(scenario, startedThen);

      System.FailCall(0);
      Execute();
      RunScripts(scenario, !System.StartedScripts().empty());
      Check(scenario, when + ", then undisturbed", true, true, refused);
      if (HasFailure()) break;  // the first fault is the one to look at
    }
    std::printf("%s: the walk failed each of %ld calls in turn\n", scenario.Name, n - 1);
    EXPECT_GE(n - 1, scenario.Floor) << scenario.Name << ": the walk met too few calls";
  }

  std::string HostsAfter;
};

TEST_F(FaultWalkTest, AnInstall) {
  Walk({"install",
        {{"system\\dm.exe", "old game", PseudoRandomBytes(70000, 1), true},
         {"data\\same.dat", "same", "same"},
         {"data\\maps\\m.dat", std::nullopt, PseudoRandomBytes(100000, 2)},
         {"b.dat", "old b", "new b"}},
        std::nullopt,
        false,
        true,
        100});
}

TEST_F(FaultWalkTest, APatch) {
  const std::string old = PseudoRandomBytes(120000, 4);
  Walk({"patch",
        {{"data\\big.dat", old, old.substr(0, 100000) + PseudoRandomBytes(30000, 5), false, true},
         {"b.dat", "old b", "new b"}},
        std::nullopt,
        false,
        true,
        100});
}

TEST_F(FaultWalkTest, ASelfUpdate) {
  Walk({"self-update",
        {{"data\\a.dat", "old a", "new a"}},
        TReleaseFile{"launcher.exe", "launcher A", PseudoRandomBytes(50000, 3)},
        false,
        false,
        60});
}

TEST_F(FaultWalkTest, AHostsMerge) {
  Walk({"hosts", {{"data\\a.dat", "old a", "new a"}}, std::nullopt, true, false, 50});
}

}  // namespace
#endif
