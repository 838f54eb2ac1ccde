#include "tools/publish/upload/RemoteState.h"

#include "util/Exceptions.h"

namespace {

// The largest record of unlisted packages read back: about 100,000 entries.
constexpr size_t kLargestRecord = 16 << 20;

}  // namespace

// The remote folder's files and its record of unlisted packages, read through rclone. A record that
// cannot be read is a warning: every unlisted package waits anew.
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
