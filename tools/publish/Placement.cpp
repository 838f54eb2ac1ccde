#include "tools/publish/Placement.h"

#include <filesystem>
#include <system_error>

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/files.h"
#include "util/Exceptions.h"

namespace {

// Packages end in ".bz2" and the list is "files.lst": nothing listed can take such a name.
const char kOldSuffix[] = ".publish-old";

// A second name for the file at path, made while path keeps naming it, so that clients never
// miss the file. A hard link where the file system has them, else a copy.
bool KeepOld(const std::string& path, const std::string& old) {
  platform::RemoveFile(old);  // left by a publish that was killed
  std::error_code error;
  std::filesystem::create_hard_link(platform::TextToPath(path), platform::TextToPath(old), error);
  return !error || platform::CopyFileOver(path, old);
}

[[noreturn]] void RaisePlacing(const std::string& target, const std::string& reason) {
  throw EInOutError("Cannot put \"" + target + "\" in place: " + reason);
}

}  // namespace

TPlacement::~TPlacement() {
  for (const std::string& path : Temporaries) platform::RemoveFile(path);
  for (auto placed = Done.rbegin(); placed != Done.rend(); ++placed) {
    if (placed->Replaced)
      platform::MoveFileOver(placed->Target + kOldSuffix, placed->Target);
    else
      platform::RemoveFile(placed->Target);
  }
}

void TPlacement::AddTemporary(const std::string& path) {
  std::lock_guard<std::mutex> guard(Lock);
  Temporaries.insert(path);
}

void TPlacement::PutInPlace(const std::string& temporary, const std::string& target) {
  const bool replaces = platform::FileExists(target);
  if (replaces && !KeepOld(target, target + kOldSuffix))
    RaisePlacing(target, "cannot keep the old file beside it: " + platform::LastErrorMessage());
  if (!platform::MoveFileOver(temporary, target)) {
    const std::string reason = platform::LastErrorMessage();
    if (replaces) platform::RemoveFile(target + kOldSuffix);
    RaisePlacing(target, reason);
  }
  std::lock_guard<std::mutex> guard(Lock);
  Temporaries.erase(temporary);
  Done.push_back({target, replaces});
}

void TPlacement::Finish(const std::string& temporary, const std::string& target) {
  if (!platform::MoveFileOver(temporary, target))
    RaisePlacing(target, platform::LastErrorMessage());
  std::lock_guard<std::mutex> guard(Lock);
  Temporaries.erase(temporary);
  for (const Placed& placed : Done)
    if (placed.Replaced) platform::RemoveFile(placed.Target + kOldSuffix);
  Done.clear();
}
