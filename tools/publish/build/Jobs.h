#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/publish/CommandLine.h"
#include "tools/publish/build/ReleaseScan.h"
#include "tools/publish/common/FileList.h"
#include "tools/publish/common/TemporaryFile.h"

enum class Section { Self, Critical, Normal };

// One file of the release on its way into the list.
struct Job {
  ReleaseFile File;
  std::string ListName;
  Section Where = Section::Normal;
  const ListEntry* Previous = nullptr;  // what the served list says of it, if it names it
  ListEntry Entry;                      // what the new list says
  bool Fresh = false;                   // packed afresh, or to be in a dry run
  std::optional<TNewFile> Package;      // packed afresh, to be put in place
};

std::vector<Job> PlanJobs(const std::vector<ReleaseFile>& files,
                          const std::vector<std::string>& names, const BuildOptions& options,
                          const std::map<std::string, ListEntry>& previous,
                          std::vector<std::string>& warnings);
FileList ListOfJobs(const std::vector<Job>& jobs, int32_t revision, const BuildOptions& options);
