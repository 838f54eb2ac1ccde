/*
 * Gives each job its list entry in parallel, reusing the served one when digest and package size
 * match.
 */
#pragma once

#include <vector>

#include "tools/publish/CommandLine.h"
#include "tools/publish/build/Jobs.h"
#include "tools/publish/build/LockedFolder.h"
#include "tools/publish/build/Placement.h"

void PackJobs(std::vector<Job>& jobs, const BuildOptions& options, TLockedFolder* folder,
              TPlacement& placement, bool showProgress);
