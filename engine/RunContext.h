#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/DeltaList.h"
#include "engine/Parts.h"
#include "engine/Paths.h"
#include "engine/RequestsAhead.h"
#include "engine/md5.h"
#include "platform/system.h"

// What the window gives an update run.
struct TRunSettings {
  // The patch base URL on the update host; a "/" is added when it does not end in one.
  std::string BaseUrl;
  // The patch base URLs of further update hosts (mirrors), tried after BaseUrl's in this order: a
  // run takes the list of the first host that gives a good one, and a package that cannot be had
  // from one host is fetched from the next.
  std::vector<std::string> Mirrors;
  // Verify the entries of "files_normal" whatever the revisions.
  bool FullCheck = false;
  // Exactly 1: reset the backup folder and copy every file into it before it is replaced.
  int32_t BackupFlag = 0;
  // The installation's revision as the window knows it; -1 when none has ever been stored.
  int32_t KnownRevision = -1;
  // The public key (base64) that signs the lists this launcher accepts; empty: any list.
  std::string ListKey;
  // The lowest revision of a signed list this launcher accepts, whatever KnownRevision says: a
  // player with no stored revision cannot be handed an older release.
  int32_t MinRevision = 0;
};

// How a step of a run reports to the window: each call is one hand-over, made while the step
// waits.
class IRunReport {
 public:
  virtual ~IRunReport() = default;
  // The status line.
  virtual void Status(const std::string& text) = 0;
  // The maximum of the file gauge (gauge 0) or of the total gauge (gauge 1).
  virtual void GaugeMax(int32_t gauge, int32_t value) = 0;
  virtual void FileProgress(int32_t value) = 0;
  virtual void TotalProgress(int32_t value) = 0;
};

// What the steps of one run share: its settings, the system, the report to the window, the
// base folder, the update host the list came from, the self entry and the requests opened ahead.
struct TRunContext {
  TRunContext(const TRunSettings& settings, platform::ISystem& system, IRunReport& report,
              std::string baseDir)
      : Settings(settings),
        System(system),
        Report(report),
        BaseDir(std::move(baseDir)),
        Parts(system, BaseDir + kPartsFolder + "\\"),
        RequestsAhead(system, Parts) {}

  // The patch base URLs of the update hosts, BaseUrl's first, each ending in "/".
  std::vector<std::string> Hosts() const;
  // The hosts a package is fetched from, in turn: the one the run's list came from, then the
  // others in their order.
  std::vector<std::string> PackageHosts() const;

  const TRunSettings& Settings;
  platform::ISystem& System;
  IRunReport& Report;
  // The base folder, ending in "\"; every listed path is joined to it.
  std::string BaseDir;
  size_t ListHost = 0;  // of Hosts(): the one the run's list came from
  // The first line of the list's "self" section, "FAIL" when there is none.
  std::string SelfEntry = "FAIL";
  // What downloads left part-way, and the downloads under way.
  TParts Parts;
  // The install pass's requests for the current entry and those after it.
  TRequestsAhead RequestsAhead;
  // The digest of the installed file of each pending entry that has one, by listed path, as the
  // verification found it: the base a delta may patch.
  std::unordered_map<std::string, TMD5Digest> InstalledDigests;
  // The list's deltas, read when an entry may be patched.
  TDeltaList Deltas;
};
