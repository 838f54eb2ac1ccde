#include "tools/publish/build/LockedFolder.h"

#include <filesystem>

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

namespace fs = std::filesystem;

// The served folder, made if missing and removed again if the publish ends there and leaves it
// empty, locked for one publish at a time. From here on, an interruption undoes what is not
// published.
TLockedFolder::TLockedFolder(const std::string& folder) : Folder(folder) {
  Made = !platform::FolderExists(folder);
  if (!platform::CreateFolders(folder)) platform::RaiseLastError("Cannot create PATCH_DIR", folder);
  try {
    Lock.emplace(folder, "PATCH_DIR", [&](const std::string& process) {
      return "another publish into PATCH_DIR \"" + folder + "\" is running (process " + process +
             "): one publish at a time";
    });
  } catch (const EInOutError&) {
    LeaveIfMade();
    throw;
  }
  platform::CatchInterrupts();
}

TLockedFolder::~TLockedFolder() {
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

// Makes the folder below the served one and those above it that are missing; from any thread.
// Those made are removed again, when empty, if the publish does not complete.
void TLockedFolder::MakeFolder(const std::string& path) {
  std::lock_guard<std::mutex> guard(NewFoldersLock);
  for (std::string folder = path; folder.size() > Folder.size() && !platform::FolderExists(folder);
       folder = FolderOf(folder))
    NewFolders.insert(folder);
  if (!platform::CreateFolders(path)) platform::RaiseLastError("Cannot create the folder", path);
}

void TLockedFolder::LeaveIfMade() {
  std::error_code error;
  if (Made) fs::remove(platform::TextToPath(Folder), error);  // only when empty
}

// Called between steps once the folder is locked: what is not yet published is undone on the way
// out.
void StopIfInterrupted() {
  if (platform::Interrupted()) throw EInOutError("interrupted, nothing published");
}
