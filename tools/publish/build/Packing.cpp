#include "tools/publish/build/Packing.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <numeric>

#include "platform/codepage.h"
#include "tools/publish/build/Package.h"
#include "tools/publish/common/Parallel.h"
#include "tools/publish/common/Progress.h"
#include "tools/publish/common/PublishErrors.h"
#include "tools/publish/common/WholeFile.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

namespace {

// The launcher reads a package's size as a 32-bit number.
constexpr uint64_t kLargestPackage = std::numeric_limits<int32_t>::max();

uint64_t FileSize(const std::string& path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(platform::TextToPath(path), error);
  return error ? std::numeric_limits<uint64_t>::max() : size;
}

// The file's digest, to tell whether the package that the previous list names for it is still
// right; empty when there is none, or when the file cannot be read (packing it reports why).
std::string PreviousDigest(const Job& job, const std::string& source) {
  if (!job.Previous) return "";
  try {
    return DigestToHex(ReadFileDigest(source));
  } catch (const EInOutError&) {
    return "";
  }
}

bool KeepsItsPackage(const Job& job, const std::string& digest, const std::string& package) {
  return job.Previous && !digest.empty() && digest == job.Previous->Md5 &&
         FileSize(package) == job.Previous->PackageSize;
}

}  // namespace

// Gives every job its entry on options.Jobs threads: a file whose digest and package are what the
// served list names keeps its package; any other is packed into a new file of placement, in a
// folder that folder makes, to be put in place later. A dry run (folder null) reads and digests
// every file and packs none. Raises ERefused for packages larger than the launcher takes.
void PackJobs(std::vector<Job>& jobs, const BuildOptions& options, TLockedFolder* folder,
              TPlacement& placement, bool showProgress) {
  // Largest first, so that no large file is left to one core at the end.
  std::vector<size_t> order(jobs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return jobs[a].File.Size > jobs[b].File.Size; });
  uint64_t totalBytes = 0;
  for (const Job& job : jobs) totalBytes += job.File.Size;
  TProgress progress(jobs.size(), totalBytes);
  RunParallel(
      jobs.size(), options.Jobs,
      [&](size_t i) {
        StopIfInterrupted();
        Job& job = jobs[order[i]];
        const std::string source = options.ReleaseDir + "/" + job.File.Path;
        const std::string package = options.PatchDir + "/" + job.File.Path + ".bz2";
        // A dry run reads every file, and fails where packing would.
        const std::string digest =
            options.DryRun ? DigestToHex(ReadFileDigest(source)) : PreviousDigest(job, source);
        if (KeepsItsPackage(job, digest, package)) {
          job.Entry = *job.Previous;
        } else if (options.DryRun) {
          job.Entry = {job.ListName, digest, 0};  // the package's size is not known unpacked
          job.Fresh = true;
        } else {
          folder->MakeFolder(FolderOf(package));
          TNewFile out = placement.Create(package);
          const PackedFile packed =
              PackFile(source, options.BlockSize, [&](const char* data, size_t size) {
                StopIfInterrupted();
                out.Write(data, size);
              });
          out.Complete();
          out.Close();  // a release may have more files than a process may hold open
          job.Entry = {job.ListName, DigestToHex(packed.Digest), packed.PackageSize};
          job.Package.emplace(std::move(out));
          job.Fresh = true;
        }
        progress.Add(job.File.Size);
      },
      [&] {
        if (showProgress) progress.Show();
      });
  if (showProgress) progress.Finish();

  std::vector<std::string> tooLarge;
  for (const Job& job : jobs)
    if (job.Entry.PackageSize > kLargestPackage)
      tooLarge.push_back(job.File.Path +
                         ": its package is larger than the launcher can take (2 GiB)");
  if (!tooLarge.empty()) throw ERefused(tooLarge);
}
