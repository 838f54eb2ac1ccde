#include "tools/publish/build/Placement.h"

#include <filesystem>
#include <system_error>

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "tools/publish/common/WholeFile.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

namespace {

// Packages end in ".bz2" and the list is "files.lst": nothing listed can take such a name.
const char kOldSuffix[] = ".publish-old";

[[noreturn]] void RaisePlacing(const std::string& target, const std::string& reason) {
  throw EInOutError("Cannot put \"" + target + "\" in place: " + reason);
}

// A copy of the file at from under the name to, made anew (never through a link) and on disk.
void CopyAnew(const std::string& from, const std::string& to) {
  platform::File out(to, platform::FileMode::CreateNew);
  if (!out.IsOpen()) platform::RaiseLastError("Cannot create", to);
  try {
    ReadWhole(from,
              [&](const char* data, size_t size) { platform::WriteAll(out, to, data, size); });
    if (!out.Flush() || !out.Close()) platform::RaiseLastError("Cannot write", to);
  } catch (const EInOutError&) {
    out.Close();
    platform::RemoveFile(to);
    throw;
  }
}

// A second name for the file at path, made while path keeps naming it, so that clients never
// miss the file. A hard link where the file system has them, else a copy.
void KeepOld(const std::string& path, const std::string& old) {
  platform::RemoveFile(old);  // left by a publish that was killed
  std::error_code error;
  std::filesystem::create_hard_link(platform::TextToPath(path), platform::TextToPath(old), error);
  if (!error) return;
  try {
    CopyAnew(path, old);
  } catch (const EInOutError& e) {
    RaisePlacing(path, "cannot keep the old file beside it: " + e.Message);
  }
}

void SyncFolder(const std::string& folder, const std::string& target) {
  if (!platform::SyncFolder(folder))
    RaisePlacing(target, "the folder \"" + folder +
                             "\" cannot be written to disk: " + platform::LastErrorMessage());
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

TNewFile TPlacement::Create(const std::string& target) {
  TNewFile file(target);
  std::lock_guard<std::mutex> guard(Lock);
  Temporaries.insert(file.Path());
  return file;
}

void TPlacement::PutInPlace(TNewFile& file) {
  const std::string& target = file.Target();
  const bool replaces = platform::FileExists(target);
  if (replaces) KeepOld(target, target + kOldSuffix);
  // Between the two checks the name is moved, not the file: the second finds a file that another
  // program put under the temporary name at the last moment.
  if (!file.IsAt(file.Path())) {
    if (replaces) platform::RemoveFile(target + kOldSuffix);
    RaisePlacing(target, "\"" + file.Path() +
                             "\" is no longer the file written: another program replaced it");
  }
  file.Close();  // Windows renames no file that is open without sharing
  if (!platform::MoveFileOver(file.Path(), target)) {
    const std::string reason = platform::LastErrorMessage();
    if (replaces) platform::RemoveFile(target + kOldSuffix);
    RaisePlacing(target, reason);
  }
  {
    std::lock_guard<std::mutex> guard(Lock);
    Temporaries.erase(file.Path());
    Done.push_back({target, replaces});
  }
  if (!file.IsAt(target))
    RaisePlacing(target, "another program replaced the file written as it went in place");
  ChangedFolders.insert(FolderOf(target));
}

void TPlacement::Finish(TNewFile& file) {
  // Every name put in place so far is on disk before the last one, and that one after it.
  for (const std::string& folder : ChangedFolders) SyncFolder(folder, file.Target());
  ChangedFolders.clear();
  PutInPlace(file);
  SyncFolder(FolderOf(file.Target()), file.Target());
  std::lock_guard<std::mutex> guard(Lock);
  for (const Placed& placed : Done)
    if (placed.Replaced) platform::RemoveFile(placed.Target + kOldSuffix);
  Done.clear();
}
