#include "tools/publish/build/Deltas.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>

#include "engine/Blake2b.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "tools/publish/common/DeltaCheck.h"
#include "tools/publish/common/Parallel.h"
#include "tools/publish/common/Progress.h"
#include "tools/publish/common/TemporaryFile.h"
#include "tools/publish/common/WholeFile.h"
#include "tools/publish/delta/DeltaMaker.h"
#include "util/Exceptions.h"

namespace fs = std::filesystem;

namespace {

uint64_t SizeOf(const std::string& path) {
  std::error_code error;
  const uintmax_t size = fs::file_size(platform::TextToPath(path), error);
  return error ? 0 : size;
}

// The served name of a delta, in the patch folder.
std::string DeltaTarget(const BuildOptions& options, const DeltaJob& delta) {
  return options.PatchDir + "/" + DeltaPath({delta.NewMd5, delta.BaseMd5, 0, ""});
}

}  // namespace

// The deltas that the new release's files get: for each file of the files sections of at least
// kDeltaMinimumSize, one from each distinct earlier version that the history store's last
// revisions name, straight to its new contents. A base that the store lacks but the served folder
// still has (a version the store did not follow) is unpacked from its package into the store,
// staged, except in a dry run, which counts it all the same.
std::vector<DeltaJob> PlanDeltas(const std::vector<Job>& jobs, THistory& history,
                                 const BuildOptions& options, std::vector<std::string>& warnings) {
  std::vector<DeltaJob> deltas;
  std::set<std::pair<std::string, std::string>> planned;
  std::vector<std::pair<std::string, std::string>> toStage;  // digest, served package
  std::set<std::string> staging;
  for (const Job& job : jobs) {
    if (job.Where == Section::Self || job.File.Size < kDeltaMinimumSize) continue;
    for (const std::string& base : history.EarlierDigests(job.ListName)) {
      if (base == job.Entry.Md5 || !planned.insert({job.Entry.Md5, base}).second) continue;
      std::string version = history.Version(base);
      const std::string package = options.PatchDir + "/" + job.File.Path + ".bz2";
      if (version.empty()) {
        if (!job.Previous || job.Previous->Md5 != base || !platform::FileExists(package)) continue;
        if (staging.insert(base).second) toStage.emplace_back(base, package);
      }
      deltas.push_back({job.Entry.Md5, base, options.ReleaseDir + "/" + job.File.Path, version,
                        job.Entry.PackageSize});
    }
  }
  if (options.DryRun) return deltas;
  RunParallel(
      toStage.size(), options.Jobs,
      [&](size_t i) { history.Stage(toStage[i].first, toStage[i].second, warnings); }, [] {});
  std::erase_if(deltas, [&](DeltaJob& delta) {
    if (delta.Base.empty()) delta.Base = history.Version(delta.BaseMd5);
    return delta.Base.empty();
  });
  return deltas;
}

// Makes each delta on options.Jobs threads, or reuses the one the served folder has under its
// name (when it is the size that the served list says, listed gives, and applies): a new one is
// made in a temporary file, applied to its base and compared with the new contents, kept only when
// it is smaller than kDeltaLargestShare of the file's package, and then copied into a new file of
// placement. A delta that does not make the new contents is dropped with a warning; one of the
// served folder is never written over.
DeltaResult MakeDeltas(const std::vector<DeltaJob>& deltas, const DeltaSizes& listed,
                       const BuildOptions& options, TLockedFolder& folder, TPlacement& placement,
                       bool showProgress, std::vector<std::string>& warnings) {
  std::vector<std::optional<DeltaEntry>> entries(deltas.size());
  std::vector<std::optional<TNewFile>> fresh(deltas.size());
  std::mutex lock;
  auto warn = [&](const std::string& text) {
    std::lock_guard<std::mutex> guard(lock);
    warnings.push_back(text);
  };
  uint64_t totalBytes = 0;
  for (const DeltaJob& delta : deltas) totalBytes += SizeOf(delta.Source);
  TProgress progress(deltas.size(), totalBytes);
  if (!deltas.empty()) folder.MakeFolder(options.PatchDir + "/deltas");
  RunParallel(
      deltas.size(), options.Jobs,
      [&](size_t i) {
        StopIfInterrupted();
        const DeltaJob& delta = deltas[i];
        const std::string target = DeltaTarget(options, delta);
        const std::string what = "the delta " + DeltaPath({delta.NewMd5, delta.BaseMd5, 0, ""});
        std::string why;
        if (platform::FileExists(target)) {
          const auto size = listed.find({delta.NewMd5, delta.BaseMd5});
          const uint64_t found = SizeOf(target);
          if (size != listed.end() && size->second != found)
            warn(what + " has " + std::to_string(found) + " bytes, the served list says " +
                 std::to_string(size->second) + ": it is not listed, nor written over");
          else if (!DeltaMakes(target, delta.Base, delta.NewMd5, why))
            warn(what + " in the served folder does not make the new contents (" + why +
                 "): it is not listed, nor written over");
          else
            entries[i] = {delta.NewMd5, delta.BaseMd5, found,
                          Blake2bFileHex(platform::RealSystem(), target)};
        } else {
          TTemporaryFile made;
          made.Close();
          try {
            MakeDelta(delta.Base, delta.Source, made.Path());
          } catch (const EInOutError&) {
            throw;
          } catch (const Exception& e) {
            why = e.Message;
          }
          const uint64_t size = why.empty() ? SizeOf(made.Path()) : 0;
          if (!why.empty()) {
            warn(what + " cannot be made (" + why + "): it is dropped");
          } else if (size > 0 && static_cast<double>(size) <
                                     kDeltaLargestShare * static_cast<double>(delta.PackageSize)) {
            if (!DeltaMakes(made.Path(), delta.Base, delta.NewMd5, why)) {
              warn(what + " does not make the new contents (" + why + "): it is dropped");
            } else {
              TNewFile out = placement.Create(target);
              TBlake2b digest;
              ReadWhole(made.Path(), [&](const char* data, size_t count) {
                digest.Update(data, count);
                out.Write(data, count);
              });
              out.Complete();
              out.Close();
              entries[i] = {delta.NewMd5, delta.BaseMd5, size, digest.FinalHex()};
              fresh[i].emplace(std::move(out));
            }
          }
        }
        progress.Add(SizeOf(delta.Source));
      },
      [&] {
        if (showProgress) progress.Show();
      });
  if (showProgress && !deltas.empty()) progress.Finish();
  DeltaResult result;
  for (size_t i = 0; i < deltas.size(); ++i) {
    if (entries[i]) result.Listed.push_back(*entries[i]);
    if (fresh[i]) result.Fresh.push_back(std::move(*fresh[i]));
  }
  std::sort(result.Listed.begin(), result.Listed.end());
  return result;
}
