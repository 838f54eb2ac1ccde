#include "tools/publish/build/Publish.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/ListNames.h"
#include "engine/ListSignature.h"
#include "engine/Minisign.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "tools/publish/build/Deltas.h"
#include "tools/publish/build/DropGuards.h"
#include "tools/publish/build/History.h"
#include "tools/publish/build/Jobs.h"
#include "tools/publish/build/LockedFolder.h"
#include "tools/publish/build/Package.h"
#include "tools/publish/build/Packing.h"
#include "tools/publish/build/Placement.h"
#include "tools/publish/build/ReleaseNames.h"
#include "tools/publish/build/ReleaseScan.h"
#include "tools/publish/build/Removal.h"
#include "tools/publish/build/ServedList.h"
#include "tools/publish/common/PublishErrors.h"
#include "tools/publish/common/Signing.h"
#include "tools/publish/common/TemporaryFile.h"

namespace fs = std::filesystem;

namespace {

void CheckFolders(const BuildOptions& options) {
  std::error_code error;
  const fs::path release = fs::canonical(platform::TextToPath(options.ReleaseDir), error);
  if (error || !fs::is_directory(release))
    throw EInOutError("RELEASE_DIR \"" + options.ReleaseDir + "\" is no folder");
  const fs::path patch = fs::weakly_canonical(platform::TextToPath(options.PatchDir), error);
  if (error) throw EInOutError("PATCH_DIR \"" + options.PatchDir + "\": " + error.message());
  if (fs::exists(patch) && !fs::is_directory(patch))
    throw EInOutError("PATCH_DIR \"" + options.PatchDir + "\" is no folder");
  if (IsInside(patch, release) || IsInside(release, patch))
    throw EUsage("RELEASE_DIR and PATCH_DIR must not lie inside one another");
}

// A new file with bytes for target, complete and still open, to be put in place.
TNewFile WriteNew(TPlacement& placement, const std::string& target, const std::string& bytes) {
  TNewFile file = placement.Create(target);
  file.Write(bytes.data(), bytes.size());
  file.Complete();
  return file;
}

// What a player on the served release downloads for each file that changed or is new: its package,
// and with deltas the delta from the served version where the list names one.
void CountBehind(const std::vector<Job>& jobs, const std::vector<DeltaEntry>& deltas,
                 PublishSummary& summary) {
  std::map<std::pair<std::string, std::string>, uint64_t> sizes;
  for (const DeltaEntry& delta : deltas) sizes[{delta.NewMd5, delta.BaseMd5}] = delta.Size;
  for (const Job& job : jobs) {
    if (job.Previous && job.Previous->Md5 == job.Entry.Md5) continue;
    summary.BehindPackages += job.Entry.PackageSize;
    const auto delta = job.Previous ? sizes.find({job.Entry.Md5, job.Previous->Md5}) : sizes.end();
    summary.BehindWithDeltas += delta != sizes.end() ? delta->second : job.Entry.PackageSize;
  }
}

// The files whose versions the history store keeps once the list is published.
std::vector<HistoryFile> FilesToKeep(const std::vector<Job>& jobs, const BuildOptions& options) {
  std::vector<HistoryFile> files;
  for (const Job& job : jobs)
    if (job.Where != Section::Self && job.File.Size >= kDeltaMinimumSize)
      files.push_back({job.ListName, job.Entry.Md5, options.ReleaseDir + "/" + job.File.Path});
  return files;
}

}  // namespace

// Publishes the release in options.ReleaseDir into options.PatchDir: packages, then the list and,
// with a key, its signature of exactly the bytes written. Raises ERefused (nothing written) for a
// release that the launcher could not install, EUsage for options that do not fit the served list
// (with a key, one whose signature does not verify), ESignatureError for a key that cannot be
// used, and EInOutError or EBZip2Error for a failure part-way, after removing its temporary files
// and undoing what it put in place: the served release stays as it was. Without --rev, a release
// that is what the served list and its packages already hold (and, with a key, whose served
// signature verifies) writes nothing. A dry run digests the files, packs none, takes no lock and
// writes nothing, but refuses what the publish would refuse.
PublishSummary Publish(const BuildOptions& options, bool showProgress) {
  PublishSummary summary;
  // The key first: a wrong password writes nothing. It is wiped as soon as the list is signed.
  std::unique_ptr<TSecretKey> key;
  if (!options.SecretKey.empty()) {
    key = std::make_unique<TSecretKey>();
    LoadSecretKey(options.SecretKey, options.PasswordFile, options.Quiet, *key, summary.Warnings);
  }
  CheckFolders(options);
  const std::vector<ReleaseFile> files = ScanRelease(options.ReleaseDir);
  const std::vector<std::string> names = NamesToPublish(files, options);
  // A dry run writes nothing, not even the lock: the list it reads is replaced whole or not at all.
  std::optional<TLockedFolder> folder;
  if (!options.DryRun) folder.emplace(options.PatchDir);
  const ServedList served = ReadServedList(options, key.get());
  StopIfInterrupted();

  summary.Revision = RevisionToPublish(options, served);
  summary.Files = files.size();
  const std::map<std::string, ListEntry> previous = ServedEntries(served);
  std::vector<Job> jobs = PlanJobs(files, names, options, previous, summary.Warnings);
  if (served.List && !options.Force)
    if (const auto drops = Drops(*served.List, jobs, options, key.get()); !drops.empty())
      throw ERefused(drops);

  TPlacement placement;
  PackJobs(jobs, options, folder ? &*folder : nullptr, placement, showProgress);
  FileList list = ListOfJobs(jobs, summary.Revision, options);
  summary.Changes = CompareLists(served.List.get(), list);
  summary.DryRun = options.DryRun;
  summary.Packed =
      std::count_if(jobs.begin(), jobs.end(), [](const Job& job) { return job.Fresh; });
  if (ChangesNothing(list, summary.Packed > 0, served, options)) {
    summary.Revision = summary.Changes.NewRevision = *served.Revision;
    summary.Unchanged = true;
    return summary;
  }
  const std::string listPath = options.PatchDir + "/" + kListName;
  const std::string packagePath = options.PatchDir + "/" + kListPackage;
  const std::string signaturePath = options.PatchDir + "/" + kListSignature;
  if (!key && platform::FileExists(signaturePath))
    summary.Warnings.push_back(signaturePath +
                               " is left from a signed publish: launchers built with a key "
                               "refuse this unsigned list (--sign signs it)");
  // Deltas from the versions the history store keeps, beside the served folder; bases that only
  // the served packages hold are unpacked before the new packages replace them.
  std::optional<THistory> history;
  std::vector<DeltaJob> deltaJobs;
  if (options.DeltaHistory > 0) {
    history.emplace(options.PatchDir, options.DeltaHistory, summary.Warnings);
    if (served.List) history->Follow(*served.List);
    deltaJobs = PlanDeltas(jobs, *history, options, summary.Warnings);
  }
  if (options.DryRun) {
    summary.Deltas = deltaJobs.size();
    return summary;
  }
  DeltaSizes servedDeltas;
  if (served.List)
    for (const DeltaEntry& delta : served.List->Deltas)
      servedDeltas[{delta.NewMd5, delta.BaseMd5}] = delta.Size;
  DeltaResult deltas = MakeDeltas(deltaJobs, servedDeltas, options, *folder, placement,
                                  showProgress, summary.Warnings);
  list.Deltas = deltas.Listed;
  summary.Deltas = deltas.Listed.size();
  summary.DeltasMade = deltas.Fresh.size();
  for (const DeltaEntry& delta : deltas.Listed) summary.DeltaBytes += delta.Size;
  CountBehind(jobs, deltas.Listed, summary);

  for (Job& job : jobs)
    if (job.Package) placement.PutInPlace(*job.Package);
  for (TNewFile& delta : deltas.Fresh) placement.PutInPlace(delta);

  // The list and its package are made in memory, and what is signed is what is written: no
  // file is read back, which another program could have changed meanwhile.
  const std::string text = ListText(list);
  const std::string package = PackBytes(text, options.BlockSize);
  TNewFile listFile = WriteNew(placement, listPath, text);
  TNewFile packageFile = WriteNew(placement, packagePath, package);
  if (key) {
    if (package.size() > static_cast<uint64_t>(kLargestSignedList))
      throw ERefused({"the list package is larger than a launcher checks a signed one (" +
                      std::to_string(kLargestSignedList) + " bytes)"});
    const std::string signature = SignListPackage(*key, package, summary.Revision);
    key.reset();
    // In place before the list package, so that no client finds a new list without it.
    TNewFile signatureFile = WriteNew(placement, signaturePath, signature);
    placement.PutInPlace(listFile);
    placement.PutInPlace(signatureFile);
  } else {
    placement.PutInPlace(listFile);
  }
  // The one step that switches clients from the old release to the new one.
  StopIfInterrupted();
  placement.Finish(packageFile);
  folder->Keep();

  if (!options.KeepOld) {
    summary.Removed = RemoveLeftPackages(previous, jobs, options, summary.Warnings);
    summary.DeltasRemoved = RemoveUnlistedDeltas(list.Deltas, options, summary.Warnings);
  }
  if (history)
    history->Commit(summary.Revision, FilesToKeep(jobs, options), options.Jobs, summary.Warnings);
  if (platform::Interrupted())
    summary.Warnings.push_back("interrupted after revision " + std::to_string(summary.Revision) +
                               " was published: the publish was completed");
  return summary;
}
