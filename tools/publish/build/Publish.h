#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/publish/CommandLine.h"
#include "tools/publish/build/ListChanges.h"

struct PublishSummary {
  int32_t Revision = 0;    // when Unchanged, the served one
  bool Unchanged = false;  // the release is what is served: nothing was written
  bool DryRun = false;     // nothing was written: the figures say what a publish would do
  size_t Files = 0;        // listed, the self file included
  size_t Packed = 0;       // compressed afresh
  size_t Removed = 0;      // packages of files that left the release; not counted in a dry run
  ListChanges Changes;     // from the served list to the new one
  // The deltas listed; in a dry run, those that the publish would make or reuse, and then checks
  // against its package.
  size_t Deltas = 0;
  size_t DeltasMade = 0;     // made afresh
  uint64_t DeltaBytes = 0;   // of the deltas listed
  size_t DeltasRemoved = 0;  // that no listed file needs any more
  // What a player one release behind downloads: the packages of the files changed or added, and
  // the same with deltas from the files' earlier versions where they apply. Unknown (0) in a dry
  // run, which packs nothing.
  uint64_t BehindPackages = 0;
  uint64_t BehindWithDeltas = 0;
  std::vector<std::string> Warnings;
};

PublishSummary Publish(const BuildOptions& options, bool showProgress);
