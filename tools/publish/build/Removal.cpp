#include "tools/publish/build/Removal.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/Paths.h"
#include "engine/WindowsCase.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/files.h"
#include "util/Misc.h"

namespace {

// Removes the folder and each parent up to but not including top while they are empty.
void RemoveEmptyFolders(std::string folder, const std::string& top) {
  std::error_code error;
  while (folder.size() > top.size() && folder.compare(0, top.size(), top) == 0 &&
         std::filesystem::remove(platform::TextToPath(folder), error))
    folder = FolderOf(folder);
}

}  // namespace

// Removes the packages of the files that previous (the served list's entries) names and the jobs
// no longer do, and the folders that they leave empty; returns how many. A package that cannot be
// removed is a warning.
size_t RemoveLeftPackages(const std::map<std::string, ListEntry>& previous,
                          const std::vector<Job>& jobs, const BuildOptions& options,
                          std::vector<std::string>& warnings) {
  std::set<std::string> listed;
  std::set<std::u16string> paths;
  for (const Job& job : jobs) {
    listed.insert(job.ListName);
    paths.insert(WindowsCaseKey(job.File.Path));
  }
  size_t removed = 0;
  for (const auto& [name, entry] : previous) {
    std::string path;
    if (listed.count(name) || !IsPlainRelativePath(name) ||
        !platform::FromCodePage(name, options.CodePage, path))
      continue;
    std::replace(path.begin(), path.end(), '\\', '/');
    // On a server that does not tell case apart, that package is a listed file's now.
    if (paths.count(WindowsCaseKey(path))) continue;
    const std::string package = options.PatchDir + "/" + path + ".bz2";
    if (!platform::FileExists(package)) continue;
    if (!platform::RemoveFile(package)) {
      warnings.push_back("Cannot remove \"" + package + "\": " + platform::LastErrorMessage());
      continue;
    }
    ++removed;
    RemoveEmptyFolders(FolderOf(package), options.PatchDir);
  }
  return removed;
}

// Removes the deltas of the served folder that listed does not name, and their folder when they
// leave it empty; returns how many. Other files there are left alone; a delta that cannot be
// removed is a warning.
size_t RemoveUnlistedDeltas(const std::vector<DeltaEntry>& listed, const BuildOptions& options,
                            std::vector<std::string>& warnings) {
  std::set<std::string> kept;
  for (const DeltaEntry& delta : listed) kept.insert(options.PatchDir + "/" + DeltaPath(delta));
  const std::string folder = options.PatchDir + "/deltas";
  std::vector<std::string> unlisted;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(platform::TextToPath(folder), error), end;
       !error && entry != end; entry.increment(error)) {
    std::string name;
    platform::PathToText(entry->path().filename(), name);
    if (IsDeltaPath("deltas/" + name) && !kept.count(folder + "/" + name))
      unlisted.push_back(folder + "/" + name);
  }
  size_t removed = 0;
  for (const std::string& path : unlisted) {
    if (!platform::RemoveFile(path)) {
      warnings.push_back("Cannot remove \"" + path + "\": " + platform::LastErrorMessage());
      continue;
    }
    ++removed;
  }
  RemoveEmptyFolders(folder, options.PatchDir);
  return removed;
}
