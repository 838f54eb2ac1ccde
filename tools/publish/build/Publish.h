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
  std::vector<std::string> Warnings;
};

PublishSummary Publish(const BuildOptions& options, bool showProgress);
