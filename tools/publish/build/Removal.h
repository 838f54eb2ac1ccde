/*
 * Clears from the served folder what a new publish no longer lists: packages are found through the
 * previous list's entries, deltas by reading their folder.
 */
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tools/publish/CommandLine.h"
#include "tools/publish/build/Jobs.h"

size_t RemoveLeftPackages(const std::map<std::string, ListEntry>& previous,
                          const std::vector<Job>& jobs, const BuildOptions& options,
                          std::vector<std::string>& warnings);
size_t RemoveUnlistedDeltas(const std::vector<DeltaEntry>& listed, const BuildOptions& options,
                            std::vector<std::string>& warnings);
