#include "engine/PutInPlace.h"

#include <memory>

#include "platform/error.h"

namespace {

// Creates the folder that the file at path lies in, with its parents, when it is missing. The
// outcome is not tested: a folder that cannot be made shows when the file is written.
void CreateFolderOf(platform::ISystem& system, const std::string& path) {
  const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
  if (!system.FolderExists(folder)) system.CreateFolders(folder);
}

// The file beside target, named after it with ".gp~" appended, that its new content is written to
// before it takes target's place; created, or emptied when a run that was killed left it.
std::string CreateTemporaryFile(platform::ISystem& system, const std::string& target) {
  const std::string name = target + ".gp~";
  const std::unique_ptr<platform::ISystemFile> file =
      system.Open(name, platform::FileMode::CreateExclusive);
  if (!file) platform::RaiseLastError("Cannot create", name);
  return name;
}

}  // namespace

// Backs the installed file up when asked, then has write make the new content in the temporary
// file beside it (write returns the digest of what it wrote, so that the file need not be read
// again) and moves it over the installed file in one step: a kill at any moment leaves the old or
// the new file, and content that is broken or cut never replaces a working file. What write
// raises is caught here; the temporary file never stays.
bool PutInPlace(TRunContext& run, const std::string& path, const std::string& digest,
                const std::function<TMD5Digest(const std::string& temporary)>& write) {
  platform::ISystem& system = run.System;
  const std::string target = run.BaseDir + path;
  std::string temporary;
  try {
    if (run.Settings.BackupFlag == 1) {
      const std::string backup = run.BaseDir + "backup\\" + path;
      CreateFolderOf(system, backup);
      system.CopyFileOver(target, backup);
    }
    run.Report.Status("Extracting " + path);
    CreateFolderOf(system, target);
    temporary = CreateTemporaryFile(system, target);
    if (DigestToHex(write(temporary)) == digest && system.MoveFileOver(temporary, target))
      return true;
  } catch (const std::exception&) {
  }
  if (!temporary.empty()) system.RemoveFile(temporary);
  return false;
}
