#include "tools/publish/Publish.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "engine/ListSignature.h"
#include "engine/Minisign.h"
#include "engine/Paths.h"
#include "engine/WindowsCase.h"
#include "engine/md5.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/lock.h"
#include "tools/publish/Glob.h"
#include "tools/publish/ListReading.h"
#include "tools/publish/Package.h"
#include "tools/publish/Parallel.h"
#include "tools/publish/Placement.h"
#include "tools/publish/Progress.h"
#include "tools/publish/PublishErrors.h"
#include "tools/publish/ReleaseNames.h"
#include "tools/publish/ReleaseScan.h"
#include "tools/publish/Signing.h"
#include "tools/publish/TemporaryFile.h"
#include "util/Stream.h"

namespace fs = std::filesystem;

namespace {

const char kListName[] = "files.lst";
constexpr int32_t kLastRevision = std::numeric_limits<int32_t>::max();

// The launcher reads a package's size as a 32-bit number.
constexpr uint64_t kLargestPackage = std::numeric_limits<int32_t>::max();

enum class Section { Self, Critical, Normal };

struct Job {
  ReleaseFile File;
  std::string ListName;
  Section Where = Section::Normal;
  const ListEntry* Previous = nullptr;
  ListEntry Entry;                  // what the new list says
  bool Fresh = false;               // packed afresh, or to be in a dry run
  std::optional<TNewFile> Package;  // packed afresh, to be put in place
};

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

uint64_t FileSize(const std::string& path) {
  std::error_code error;
  const uintmax_t size = fs::file_size(platform::TextToPath(path), error);
  return error ? std::numeric_limits<uint64_t>::max() : size;
}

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

// The list names of the files, or ERefused with every name that cannot be published.
std::vector<std::string> NamesToPublish(const std::vector<ReleaseFile>& files,
                                        const BuildOptions& options) {
  std::vector<std::string> names, problems, paths;
  // By their names as Windows compares them.
  std::map<std::u16string, std::string> filesByName, foldersByName;
  for (const ReleaseFile& file : files) {
    std::string problem;
    names.push_back(ListName(file.Path, options.CodePage, problem));
    if (problem.empty()) problem = LauncherFileClash(file.Path, options.Self, options.Backups);
    if (!problem.empty()) problems.push_back(file.Path + ": " + problem);
    paths.push_back(file.Path);
    filesByName.emplace(WindowsCaseKey(file.Path), file.Path);
    for (size_t end = file.Path.find('/'); end != std::string::npos;
         end = file.Path.find('/', end + 1))
      foldersByName.emplace(WindowsCaseKey(file.Path.substr(0, end)), file.Path.substr(0, end));
  }
  // The launcher downloads a file's package beside it, under the name with ".bz2" appended.
  for (const std::string& path : paths) {
    const std::u16string package = WindowsCaseKey(path + ".bz2");
    if (const auto file = filesByName.find(package); file != filesByName.end())
      problems.push_back(path + ": its package would take the name of the file " + file->second);
    if (const auto folder = foldersByName.find(package); folder != foldersByName.end())
      problems.push_back(path + ": its package would take the name of the folder " +
                         folder->second);
  }
  for (const std::string& clash : CaseClashes(paths)) problems.push_back(clash);
  if (!options.Self.empty()) {
    if (!IsPlainFileName(options.Self))
      problems.push_back("--self " + options.Self +
                         ": no plain file name (blanks, punctuation such as & ; , = or a device "
                         "name cannot go into the launcher's update script)");
    else if (std::find(paths.begin(), paths.end(), options.Self) == paths.end())
      problems.push_back("--self " + options.Self + ": no such file at the top of RELEASE_DIR");
  }
  if (!problems.empty()) throw ERefused(problems);
  return names;
}

// Called between steps once the folder is locked: what is not yet published is undone on the way
// out.
void StopIfInterrupted() {
  if (platform::Interrupted()) throw EInOutError("interrupted, nothing published");
}

// Removes the folder and each parent up to but not including top while they are empty.
void RemoveEmptyFolders(std::string folder, const std::string& top) {
  std::error_code error;
  while (folder.size() > top.size() && folder.compare(0, top.size(), top) == 0 &&
         fs::remove(platform::TextToPath(folder), error))
    folder = FolderOf(folder);
}

// The served folder, made if missing and removed again if the publish ends there and leaves it
// empty, locked for one publish at a time.
class TLockedFolder {
 public:
  explicit TLockedFolder(const std::string& folder) : Folder(folder) {
    Made = !platform::FolderExists(folder);
    if (!platform::CreateFolders(folder))
      throw EInOutError("Cannot create PATCH_DIR \"" + folder +
                        "\": " + platform::LastErrorMessage());
    Lock.emplace(folder + "/" + kPublishLockName);
    if (Lock->IsHeld()) {
      platform::CatchInterrupts();  // from here on, an interruption undoes what is not published
      return;
    }
    const std::string holder = Lock->Holder();
    const bool elsewhere = Lock->HeldElsewhere();
    Lock.reset();
    LeaveIfMade();
    if (!elsewhere) throw EInOutError("Cannot lock PATCH_DIR \"" + folder + "\": " + holder);
    throw EInOutError("another publish into PATCH_DIR \"" + folder + "\" is running (process " +
                      (holder.empty() ? std::string("unknown") : holder) +
                      "): one publish at a time");
  }
  ~TLockedFolder() {
    if (!Published) {
      std::error_code error;
      // Deepest first: a folder sorts before the folders in it.
      for (auto folder = NewFolders.rbegin(); folder != NewFolders.rend(); ++folder)
        if (fs::is_directory(platform::TextToPath(*folder), error))
          fs::remove(platform::TextToPath(*folder), error);
    }
    Lock.reset();
    if (!Published) LeaveIfMade();
  }
  TLockedFolder(const TLockedFolder&) = delete;
  TLockedFolder& operator=(const TLockedFolder&) = delete;

  void Keep() { Published = true; }
  // Makes the folder below the served one and those above it that are missing; from any thread.
  // Those made are removed again, when empty, if the publish does not complete.
  void MakeFolder(const std::string& path) {
    std::lock_guard<std::mutex> guard(NewFoldersLock);
    for (std::string folder = path;
         folder.size() > Folder.size() && !platform::FolderExists(folder);
         folder = FolderOf(folder))
      NewFolders.insert(folder);
    if (!platform::CreateFolders(path))
      throw EInOutError("Cannot create the folder \"" + path +
                        "\": " + platform::LastErrorMessage());
  }

 private:
  void LeaveIfMade() {
    std::error_code error;
    if (Made) fs::remove(platform::TextToPath(Folder), error);  // only when empty
  }

  std::string Folder;
  bool Made = false;
  bool Published = false;
  std::optional<platform::FileLock> Lock;
  std::mutex NewFoldersLock;
  std::set<std::string> NewFolders;
};

// The list that clients see now, read once into memory: what is checked is what is used.
struct PublishedState {
  // What it names, for the packages to keep and to remove; none when there is no list, or when it
  // cannot be read and force is set.
  std::unique_ptr<FileList> List;
  // The revision that the next one follows; none for a first publish, or, when signing, for a
  // list that its signature does not vouch for.
  std::optional<int32_t> Revision;
};

// Why the signature beside the published list does not vouch for it and its revision; empty when
// it does.
std::string Distrust(const TPublicKey& key, const std::string& package, const std::string& path,
                     const FileList* list, const std::string& failure) {
  if (!list) return "it cannot be read: " + failure;
  const std::string signaturePath = path + kListSignatureSuffix;
  if (!platform::FileExists(signaturePath)) return "it has no signature " + signaturePath;
  try {
    const int32_t signedRevision =
        CheckListSignature(key, ReadSmallFile(signaturePath, "signature", kLargestListSignature),
                           package.data(), package.size(), std::numeric_limits<int32_t>::min());
    if (list->Revision != signedRevision)
      return "its signature is for revision " + std::to_string(signedRevision) +
             ", the list says " + std::to_string(list->Revision);
  } catch (const Exception& e) {
    return e.Message;
  }
  return "";
}

PublishedState ReadPublished(const BuildOptions& options, const TSecretKey* key) {
  const std::string path = options.PatchDir + "/" + kListName + ".bz2";
  PublishedState state;
  if (!platform::FileExists(path)) return state;
  std::string failure, package;
  try {
    package = ReadSmallFile(path, "published list", kLargestSignedList);
    TBytesStream stream(package);
    std::vector<std::string> problems;
    auto list = std::make_unique<FileList>(ReadListPackage(stream, problems));
    if (problems.empty())
      state.List = std::move(list);
    else
      failure = problems[0];
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (key) {
    const std::string distrust =
        Distrust(PublicKeyOf(*key), package, path, state.List.get(), failure);
    if (distrust.empty()) {
      state.Revision = state.List->Revision;
    } else if (!options.Revision) {
      throw EUsage("the published list \"" + path + "\" does not verify with the key of --sign (" +
                   distrust +
                   "), so its revision cannot be trusted: give the revision to publish with "
                   "--rev N, above the last one you published (launchers refuse a lower one)");
    }
  } else if (state.List) {
    state.Revision = state.List->Revision;
  }
  if (!failure.empty() && !options.Force)
    throw EInOutError("Cannot read the published list \"" + path + "\": " + failure +
                      " (--force publishes over it)");
  return state;
}

int32_t RevisionToPublish(const BuildOptions& options, const PublishedState& published) {
  if (options.Revision) {
    const int32_t chosen = *options.Revision;
    if (!published.Revision || chosen >= *published.Revision) return chosen;
    const int32_t before = *published.Revision;
    if (!options.SecretKey.empty())
      throw EUsage("--rev " + std::to_string(chosen) + " is lower than the published revision " +
                   std::to_string(before) +
                   ": launchers refuse a signed list that goes back, so --force cannot publish "
                   "it; to roll back, publish the old release as a new revision (" +
                   std::to_string(before + 1) + " or higher)");
    if (!options.Force)
      throw EUsage("--rev " + std::to_string(chosen) + " is lower than the published revision " +
                   std::to_string(before) + " (--force publishes it anyway)");
    return chosen;
  }
  if (!published.Revision) return 1;
  const int32_t before = *published.Revision;
  if (before == kLastRevision)
    throw EUsage("the published revision " + std::to_string(before) + " is the highest there is");
  // A launcher that has installed the last revision can accept no list ever after.
  if (before + 1 == kLastRevision)
    throw EUsage("the next revision would be " + std::to_string(kLastRevision) +
                 ", the last there is: no list could ever follow it (--rev " +
                 std::to_string(kLastRevision) + " publishes it all the same)");
  return before + 1;
}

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

// What the release would silently take away from the published list, one line each: its self
// entry, host entries and ModHosts, critical files, its signature or its key.
std::vector<std::string> Drops(const FileList& served, const std::vector<Job>& jobs,
                               const BuildOptions& options, const TSecretKey* key) {
  std::vector<std::string> drops;
  if (served.Self && (options.Self.empty() || served.Self->Name != options.Self))
    drops.push_back("the published [self] entry " + served.Self->Name +
                    " would go: launchers would no longer update themselves from it (--self " +
                    served.Self->Name + " keeps it)");
  for (const HostEntry& host : served.Hosts)
    if (std::find(options.Hosts.begin(), options.Hosts.end(), host) == options.Hosts.end())
      drops.push_back("the published host entry " + host.Address + " " + host.Name +
                      " would go (--host " + host.Address + "=" + host.Name + " keeps it)");
  if (served.ModHosts && !options.ModHosts.value_or(!options.Hosts.empty()))
    drops.push_back("ModHosts would change from 1 to 0: launchers would merge no host entries");
  for (const ListEntry& entry : served.Critical)
    for (const Job& job : jobs)
      if (job.ListName == entry.Name && job.Where == Section::Normal)
        drops.push_back(job.File.Path +
                        " would move from [files_critical] to [files]: launchers would no longer "
                        "check it on every start (--critical keeps it)");
  const std::string signaturePath =
      options.PatchDir + "/" + kListName + ".bz2" + kListSignatureSuffix;
  if (platform::FileExists(signaturePath)) {
    if (!key) {
      drops.push_back(
          "the published list is signed and this one would not be: launchers built "
          "with a key would refuse it (--sign KEY_FILE signs it)");
    } else {
      try {
        const TSignature signature =
            ParseSignature(ReadSmallFile(signaturePath, "signature", kLargestListSignature));
        if (signature.KeyNumber != key->KeyNumber)
          drops.push_back("the published list is signed with the key " +
                          KeyNumberText(signature.KeyNumber) + ", --sign's key is " +
                          KeyNumberText(key->KeyNumber) +
                          ": launchers built with the published key would refuse this list");
      } catch (const ESignatureError&) {
        // A signature that cannot be read speaks for no key; it is replaced.
      }
    }
  }
  if (!drops.empty()) drops.push_back("--force publishes it all the same");
  return drops;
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

void RemoveLeftPackages(const std::map<std::string, ListEntry>& previous,
                        const std::vector<Job>& jobs, const BuildOptions& options,
                        PublishSummary& summary) {
  std::set<std::string> listed;
  std::set<std::u16string> paths;
  for (const Job& job : jobs) {
    listed.insert(job.ListName);
    paths.insert(WindowsCaseKey(job.File.Path));
  }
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
      summary.Warnings.push_back("Cannot remove \"" + package +
                                 "\": " + platform::LastErrorMessage());
      continue;
    }
    ++summary.Removed;
    RemoveEmptyFolders(FolderOf(package), options.PatchDir);
  }
}

// Whether the list would say what the served one says, the revision apart, with every package
// kept: then publishing only makes every launcher check every file again.
bool ChangesNothing(const FileList& list, const std::vector<Job>& jobs,
                    const PublishedState& published, const BuildOptions& options) {
  if (options.Revision || !published.List || !published.Revision) return false;
  for (const Job& job : jobs)
    if (job.Fresh) return false;
  FileList served = *published.List;
  served.Revision = list.Revision;
  return ListText(served) == ListText(list);
}

// A new file with bytes for target, complete and still open, to be put in place.
TNewFile WriteNew(TPlacement& placement, const std::string& target, const std::string& bytes) {
  TNewFile file = placement.Create(target);
  file.Write(bytes.data(), bytes.size());
  file.Complete();
  return file;
}

}  // namespace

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
  const PublishedState published = ReadPublished(options, key.get());
  StopIfInterrupted();

  summary.Revision = RevisionToPublish(options, published);
  summary.Files = files.size();
  std::map<std::string, ListEntry> previous;
  if (published.List) {
    if (published.List->Self) previous[published.List->Self->Name] = *published.List->Self;
    for (const auto* section : {&published.List->Critical, &published.List->Normal})
      for (const ListEntry& entry : *section) previous[entry.Name] = entry;
  }
  std::vector<Job> jobs = PlanJobs(files, names, options, previous, summary.Warnings);
  if (published.List && !options.Force)
    if (const auto drops = Drops(*published.List, jobs, options, key.get()); !drops.empty())
      throw ERefused(drops);

  TPlacement placement;
  // Largest first, so that no large file is left to one core at the end.
  std::vector<size_t> order(jobs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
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

  FileList list;
  list.Revision = summary.Revision;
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
  summary.Changes = CompareLists(published.List.get(), list);
  summary.DryRun = options.DryRun;
  if (ChangesNothing(list, jobs, published, options)) {
    summary.Revision = summary.Changes.NewRevision = *published.Revision;
    summary.Unchanged = true;
    return summary;
  }
  summary.Packed =
      std::count_if(jobs.begin(), jobs.end(), [](const Job& job) { return job.Fresh; });
  const std::string listPath = options.PatchDir + "/" + kListName;
  const std::string signaturePath = listPath + ".bz2" + kListSignatureSuffix;
  if (!key && platform::FileExists(signaturePath))
    summary.Warnings.push_back(signaturePath +
                               " is left from a signed publish: launchers built with a key "
                               "refuse this unsigned list (--sign signs it)");
  if (options.DryRun) return summary;

  for (Job& job : jobs)
    if (job.Package) placement.PutInPlace(*job.Package);

  // The list and its package are made in memory, and what is signed is what is written: no
  // file is read back, which another program could have changed meanwhile.
  const std::string text = ListText(list);
  const std::string package = PackBytes(text, options.BlockSize);
  TNewFile listFile = WriteNew(placement, listPath, text);
  TNewFile packageFile = WriteNew(placement, listPath + ".bz2", package);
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

  if (!options.KeepOld) RemoveLeftPackages(previous, jobs, options, summary);
  if (platform::Interrupted())
    summary.Warnings.push_back("interrupted after revision " + std::to_string(summary.Revision) +
                               " was published: the publish was completed");
  return summary;
}
