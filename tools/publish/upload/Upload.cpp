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
#include "tools/publish/common/FileList.h"
#include "tools/publish/common/FolderLock.h"
#include "tools/publish/common/Parallel.h"
#include "tools/publish/common/Progress.h"
#include "tools/publish/common/Signing.h"
#include "tools/publish/common/TemporaryFile.h"
#include "tools/publish/common/WholeFile.h"
#include "tools/publish/upload/Rclone.h"
#include "tools/publish/upload/RemoteListing.h"
#include "tools/publish/upload/RemoteState.h"
#include "tools/publish/upload/RemoteSteps.h"
#include "tools/publish/upload/ServedRelease.h"
#include "tools/publish/upload/Unlisted.h"
#include "util/Exceptions.h"

namespace {

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The packages, then the deltas, that the remote lacks or holds otherwise, in the list's order;
// files are hashed on jobs threads.
std::vector<const ServedPackage*> PackagesToSend(const ServedRelease& release,
                                                 const RemoteState& remote,
                                                 const UploadOptions& options) {
  std::vector<const ServedPackage*> files;
  for (const auto* kind : {&release.Packages, &release.Deltas})
    for (const ServedPackage& file : *kind) files.push_back(&file);
  std::vector<char> held(files.size(), 0);
  RunParallel(
      files.size(), options.Jobs,
      [&](size_t i) {
        held[i] = RemoteHolds(remote, files[i]->Remote, files[i]->Size, [&] {
          return DigestToHex(ReadFileDigest(options.ServedDir + "/" + files[i]->Local));
        });
      },
      [] {});
  std::vector<const ServedPackage*> send;
  for (size_t i = 0; i < held.size(); ++i)
    if (!held[i]) send.push_back(files[i]);
  return send;
}

}  // namespace

// Uploads the served folder options.ServedDir to the rclone remote options.Remote, each step only
// once the one before has succeeded: the packages and deltas that the remote lacks or holds with
// another size or MD5, then the signature, then the list package, then the removal of the
// packages and deltas that no uploaded list has named for options.KeepRemoved seconds. Until the
// list package is sent, the remote serves the list it served. Holds the served folder's lock
// meanwhile. Raises ERefused (nothing sent) for a served folder that is not whole, EInOutError for
// a folder that cannot be read and for rclone's failures, with its reason. A dry run reads the
// remote, takes no lock and changes nothing.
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
  summary.Deltas = release.Deltas.size();
  const TRclone rclone(options.Rclone);
  const RemoteState remote = ReadRemote(rclone, options.Remote, summary.Warnings);

  // rclone reads a path with a ":" as a remote's name, an absolute one never.
  std::string served;
  platform::PathToText(std::filesystem::absolute(platform::TextToPath(options.ServedDir)), served);
  std::map<std::string, uint64_t> packages;
  size_t deltas = 0;
  for (const ServedPackage* package : PackagesToSend(release, remote, options)) {
    packages[package->Remote] = package->Size;
    deltas += IsDeltaPath(package->Remote);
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
  for (const auto* kind : {&release.Packages, &release.Deltas})
    for (const ServedPackage& file : *kind) listed.insert(file.Remote);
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
         "sending " + std::to_string(packages.size() - deltas) + " packages" +
             (deltas > 0 ? " and " + std::to_string(deltas) + " deltas" : ""),
         showProgress);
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
