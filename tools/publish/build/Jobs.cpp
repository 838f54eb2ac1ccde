#include "tools/publish/build/Jobs.h"

#include <algorithm>

#include "tools/publish/build/Glob.h"

// A job for each release file, with its list name (names, in the same order), its section (the
// --self file, files that a --critical glob matches, the rest) and what previous, the served
// list's entries, says of it. A glob that matches no file is a warning.
std::vector<Job> PlanJobs(const std::vector<ReleaseFile>& files,
                          const std::vector<std::string>& names, const BuildOptions& options,
                          const std::map<std::string, ListEntry>& previous,
                          std::vector<std::string>& warnings) {
  std::vector<TGlob> globs(options.Critical.begin(), options.Critical.end());
  std::vector<bool> used(globs.size());
  std::vector<Job> jobs;
  for (size_t i = 0; i < files.size(); ++i) {
    Job job;
    job.File = files[i];
    job.ListName = names[i];
    if (files[i].Path == options.Self) {
      job.Where = Section::Self;
    } else {
      for (size_t g = 0; g < globs.size(); ++g) {
        if (!globs[g].Matches(files[i].Path)) continue;
        job.Where = Section::Critical;
        used[g] = true;
      }
    }
    const auto before = previous.find(names[i]);
    if (before != previous.end()) job.Previous = &before->second;
    jobs.push_back(std::move(job));
  }
  for (size_t g = 0; g < globs.size(); ++g)
    if (!used[g]) warnings.push_back("--critical " + globs[g].Pattern() + " matches no file");
  return jobs;
}

// The list of revision that names the jobs' entries in their sections, sorted by name, with the
// hosts of options.
FileList ListOfJobs(const std::vector<Job>& jobs, int32_t revision, const BuildOptions& options) {
  FileList list;
  list.Revision = revision;
  list.ModHosts = options.ModHosts.value_or(!options.Hosts.empty());
  list.Hosts = options.Hosts;
  for (const Job& job : jobs) {
    if (job.Where == Section::Self)
      list.Self = job.Entry;
    else
      (job.Where == Section::Critical ? list.Critical : list.Normal).push_back(job.Entry);
  }
  auto byName = [](const ListEntry& a, const ListEntry& b) { return a.Name < b.Name; };
  std::sort(list.Critical.begin(), list.Critical.end(), byName);
  std::sort(list.Normal.begin(), list.Normal.end(), byName);
  return list;
}
