#include "tools/publish/upload/Upload.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "engine/ListNames.h"
#include "engine/ListSignature.h"
#include "engine/md5.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "tools/publish/common/FolderLock.h"
#include "tools/publish/common/Parallel.h"
#include "tools/publish/common/Progress.h"
#include "tools/publish/common/Signing.h"
#include "tools/publish/common/TemporaryFile.h"
#include "tools/publish/common/WholeFile.h"
#include "tools/publish/upload/Rclone.h"
#include "tools/publish/upload/RemoteListing.h"
#include "tools/publish/upload/ServedRelease.h"
#include "tools/publish/upload/Unlisted.h"
#include "util/Exceptions.h"

namespace {

// Packages keep their names across releases: an edge must ask the origin whether its copy is
// still current (by ETag) before handing one out, as for the list.
const char kCacheControl[] = "Cache-Control: no-cache";
// The largest record of unlisted packages read back: about 100,000 entries.
constexpr size_t kLargestRecord = 16 << 20;

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The remote folder as an upload finds it.
struct RemoteState {
  std::map<std::string, RemoteFile> Files;
  bool HasRecord = false;
  std::string RecordText;  // as read, or empty
  UnlistedSince Record;
};

RemoteState ReadRemote(const TRclone& rclone, const std::string& remote,
                       std::vector<std::string>& warnings) {
  RemoteState state;
  // Status 3: no such folder yet.
  RcloneExtras missingFolder;
  missingFolder.Accepted = {0, 3};
  const TRclone::Result listing =
      rclone.Run("listing " + remote,
                 {"lsf", "-R", "--files-only", "--csv", "--format", "psh", "--hash", "MD5"},
                 {remote}, missingFolder);
  try {
    if (listing.ExitCode == 0) state.Files = ParseRemoteListing(listing.Output);
  } catch (const EConvertError& e) {
    throw EInOutError("rclone's listing of " + remote + " cannot be read: its " + e.Message);
  }
  state.HasRecord = state.Files.count(kUnlistedRecordName) > 0;
  if (!state.HasRecord) return state;
  const std::string record = RemoteChild(remote, kUnlistedRecordName);
  RcloneExtras small;
  small.MaxOutput = kLargestRecord;
  state.RecordText = rclone.Run("reading " + record, {"cat"}, {record}, small).Output;
  try {
    state.Record = ParseUnlistedRecord(state.RecordText);
  } catch (const EConvertError& e) {
    // Not ours, or damaged: every unlisted package waits a whole grace period from now.
    warnings.push_back(record + " is no record of unlisted packages (its " + e.Message +
                       "): unlisted packages are kept for the whole grace period from now on, "
                       "and it is written anew");
  }
  return state;
}

// Whether the remote holds the file name with that size and the MD5 that digest gives (asked
// only when the sizes are the same).
bool RemoteHolds(const RemoteState& remote, const std::string& name, uint64_t size,
                 const std::function<std::string()>& digest) {
  const auto file = remote.Files.find(name);
  return file != remote.Files.end() && file->second.Size == size && !file->second.Md5.empty() &&
         file->second.Md5 == digest();
}

// The packages that the remote lacks or holds otherwise, in the list's order; files are hashed on
// jobs threads.
std::vector<const ServedPackage*> PackagesToSend(const ServedRelease& release,
                                                 const RemoteState& remote,
                                                 const UploadOptions& options) {
  std::vector<char> held(release.Packages.size(), 0);
  RunParallel(
      release.Packages.size(), options.Jobs,
      [&](size_t i) {
        const ServedPackage& package = release.Packages[i];
        held[i] = RemoteHolds(remote, package.Remote, package.Size, [&] {
          return DigestToHex(ReadFileDigest(options.ServedDir + "/" + package.Local));
        });
      },
      [] {});
  std::vector<const ServedPackage*> send;
  for (size_t i = 0; i < held.size(); ++i)
    if (!held[i]) send.push_back(&release.Packages[i]);
  return send;
}

// A file of names, one a line, for rclone's --files-from-raw.
class TNameFile {
 public:
  explicit TNameFile(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      File.Write(name.data(), name.size());
      File.Write("\n", 1);
    }
    File.Close();
  }
  const std::string& Path() const { return File.Path(); }

 private:
  TTemporaryFile File;
};

// "d1/f1.dat.bz2" of rclone's "2024/05/01 12:00:00 INFO  : d1/f1.dat.bz2: Copied (new)".
std::optional<std::string> CopiedName(const std::string& line) {
  const size_t start = line.find(" INFO  : ");
  const size_t end = line.rfind(": Copied (");
  if (start == std::string::npos || end == std::string::npos || end < start + 9) return {};
  return line.substr(start + 9, end - start - 9);
}

// Copies the files of the served folder at paths (below it, "/" between folders) to the remote
// in one run of rclone, showing its progress when asked.
void Send(const TRclone& rclone, const std::string& served, const UploadOptions& options,
          const std::map<std::string, uint64_t>& sizes, const std::string& doing,
          bool showProgress) {
  std::vector<std::string> names;
  uint64_t bytes = 0;
  for (const auto& [name, size] : sizes) {
    names.push_back(name);
    bytes += size;
  }
  const TNameFile list(names);
  std::vector<std::string> copy = {
      "copy", "--files-from-raw", list.Path(), "--no-check-dest", "--header-upload", kCacheControl};
  RcloneExtras extras;
  TProgress progress(names.size(), bytes);
  if (showProgress) {
    copy.insert(copy.end(), {"-v", "--stats", "0"});
    extras.Line = [&](const std::string& line) {
      const auto name = CopiedName(line);
      if (!name || !sizes.count(*name)) return;
      progress.Add(sizes.at(*name));
      progress.Show();
    };
    progress.Show();
  }
  rclone.Run(doing, copy, {served, options.Remote}, extras);
  if (showProgress) progress.Finish();
}

// Removes the packages whose grace period is up and keeps the record of the others.
void RemoveUnlisted(const TRclone& rclone, const UploadOptions& options, const RemoteState& remote,
                    const RemovalPlan& plan) {
  std::vector<std::string> remove = plan.Remove;
  if (remote.HasRecord && plan.Waiting.empty()) remove.push_back(kUnlistedRecordName);
  if (!remove.empty()) {
    const TNameFile names(remove);
    rclone.Run("removing " + std::to_string(plan.Remove.size()) + " unlisted packages",
               {"delete", "--files-from-raw", names.Path()}, {options.Remote});
  }
  const std::string text = UnlistedRecordText(plan.Waiting);
  if (plan.Waiting.empty() || text == remote.RecordText) return;
  TTemporaryFile record;
  record.Write(text.data(), text.size());
  record.Close();
  const std::string target = RemoteChild(options.Remote, kUnlistedRecordName);
  rclone.Run("writing " + target, {"copyto"}, {record.Path(), target});
}

}  // namespace

// Uploads the served folder options.ServedDir to the rclone remote options.Remote, each step only
// once the one before has succeeded: the packages that the remote lacks or holds with another
// size or MD5, then the signature, then the list package, then the removal of the packages that
// no uploaded list has named for options.KeepRemoved seconds. Until the list package is sent, the
// remote serves the list it served. Holds the served folder's lock meanwhile. Raises ERefused
// (nothing sent) for a served folder that is not whole, EInOutError for a folder that cannot be
// read and for rclone's failures, with its reason. A dry run reads the remote, takes no lock and
// changes nothing.
UploadSummary Upload(const UploadOptions& options, bool showProgress) {
  UploadSummary summary;
  summary.DryRun = options.DryRun;
  // No publish (or other upload) changes the folder meanwhile.
  std::optional<TFolderLock> lock;
  if (!options.DryRun) {
    if (!platform::FolderExists(options.ServedDir))
      throw EInOutError("SERVED_DIR \"" + options.ServedDir + "\" is no folder");
    lock.emplace(options.ServedDir, "SERVED_DIR", [&](const std::string& process) {
      return "a publish into SERVED_DIR \"" + options.ServedDir +
             "\" or an upload of it is running (process " + process + "): upload once it has ended";
    });
  }
  const ServedRelease release = ReadServedRelease(options.ServedDir, options.CodePage);
  summary.Revision = release.Revision;
  summary.Packages = release.Packages.size();
  const TRclone rclone(options.Rclone);
  const RemoteState remote = ReadRemote(rclone, options.Remote, summary.Warnings);

  // rclone reads a path with a ":" as a remote's name, an absolute one never.
  std::string served;
  platform::PathToText(std::filesystem::absolute(platform::TextToPath(options.ServedDir)), served);
  std::map<std::string, uint64_t> packages;
  for (const ServedPackage* package : PackagesToSend(release, remote, options)) {
    packages[package->Remote] = package->Size;
    summary.Sent.push_back(package->Remote);
    summary.SentBytes += package->Size;
  }
  std::optional<uint64_t> signature;
  if (release.Signed) {
    const std::string path = options.ServedDir + "/" + kListSignature;
    const std::string bytes = ReadSmallFile(path, "the list's signature");
    if (!RemoteHolds(remote, kListSignature, bytes.size(), [&] { return BytesDigestHex(bytes); }))
      signature = bytes.size();
  }
  if (signature) {
    summary.Sent.push_back(kListSignature);
    summary.SentBytes += *signature;
  }
  const bool list = !RemoteHolds(remote, kListPackage, release.ListPackage.size(),
                                 [&] { return BytesDigestHex(release.ListPackage); });
  if (list) {
    summary.Sent.push_back(kListPackage);
    summary.SentBytes += release.ListPackage.size();
  }

  std::vector<std::string> remoteFiles;
  for (const auto& [path, file] : remote.Files) remoteFiles.push_back(path);
  std::set<std::string> listed = {kListPackage};
  for (const ServedPackage& package : release.Packages) listed.insert(package.Remote);
  auto plan = [&] {
    const RemovalPlan planned =
        PlanRemovals(remoteFiles, listed, remote.Record, NowSeconds(), options.KeepRemoved);
    summary.Removed = planned.Remove;
    summary.Kept.clear();
    for (const auto& [path, since] : planned.Waiting)
      summary.Kept.push_back({path, since + options.KeepRemoved});
    return planned;
  };
  if (options.DryRun) {
    plan();
    return summary;
  }

  if (!packages.empty())
    Send(rclone, served, options, packages,
         "sending " + std::to_string(packages.size()) + " packages", showProgress);
  if (signature)
    Send(rclone, served, options, {{kListSignature, *signature}}, "sending the signature", false);
  if (list)
    Send(rclone, served, options, {{kListPackage, release.ListPackage.size()}}, "sending the list",
         false);
  // From now on launchers get the new list: the time the unlisted packages' grace starts.
  RemoveUnlisted(rclone, options, remote, plan());

  if (!options.VerifyUrl.empty()) {
    VerifyOptions verify;
    verify.Target = options.VerifyUrl;
    verify.PublicKey = options.PublicKey;
    verify.CodePage = options.CodePage;
    verify.Jobs = options.Jobs;
    verify.ExpectedList = BytesDigestHex(release.ListPackage);
    summary.Verified = Verify(verify, showProgress);
  }
  return summary;
}
