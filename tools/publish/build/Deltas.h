#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/publish/CommandLine.h"
#include "tools/publish/build/History.h"
#include "tools/publish/build/Jobs.h"
#include "tools/publish/build/LockedFolder.h"
#include "tools/publish/build/Placement.h"
#include "tools/publish/common/FileList.h"

// Files smaller than this get no deltas: their packages are small already.
constexpr uint64_t kDeltaMinimumSize = 64 << 10;
// A delta is listed only when it is smaller than this share of its file's package.
constexpr double kDeltaLargestShare = 0.5;

// A delta to make (or to reuse, when the served folder has it): from the version Base of a file
// to its new contents Source.
struct DeltaJob {
  std::string NewMd5;
  std::string BaseMd5;
  std::string Source;  // the release's file
  std::string Base;    // its earlier version, in the history store
  uint64_t PackageSize = 0;
};

// The deltas of a publish: what the list names, and the new files to put in place with the
// packages.
struct DeltaResult {
  std::vector<DeltaEntry> Listed;  // sorted
  std::vector<TNewFile> Fresh;
};

using DeltaSizes = std::map<std::pair<std::string, std::string>, uint64_t>;

std::vector<DeltaJob> PlanDeltas(const std::vector<Job>& jobs, THistory& history,
                                 const BuildOptions& options, std::vector<std::string>& warnings);
DeltaResult MakeDeltas(const std::vector<DeltaJob>& deltas, const DeltaSizes& listed,
                       const BuildOptions& options, TLockedFolder& folder, TPlacement& placement,
                       bool showProgress, std::vector<std::string>& warnings);
