/*
 * Answers questions about paths and changes the files and folders they name, through Win32 and
 * shell calls. Nothing is kept between calls, and failures are not thrown. The existence tests
 * rest on one attribute query, and CreateFolders uses them to judge its own outcome.
 */
#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

#include "platform/files.h"

namespace platform {

namespace {
// A failure returns INVALID_FILE_ATTRIBUTES, which has all bits set: callers must compare with it
// before testing a bit, or a missing path would pass for a folder.
DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }
}  // namespace

bool FileExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsLinkOrReparsePoint(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool CreateFolders(const std::string& path) {
  std::string folder = path;
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  if (folder.empty() || FolderExists(folder)) return !folder.empty();
  const size_t parent = folder.find_last_of("\\/");
  // For "C:\a\b" the separator at 4 leads to a call for "C:\a". There the separator at 2 follows a
  // colon, so the recursion stops: "C:" alone would name the drive's current folder, not a parent
  // to create.
  if (parent != std::string::npos && parent > 0 && folder[parent - 1] != ':')
    CreateFolders(folder.substr(0, parent));
  CreateDirectoryA(folder.c_str(), nullptr);
  // Decides the result for the failures ignored above, including CreateDirectoryA's when another
  // process made the folder first.
  return FolderExists(folder);
}

bool CopyFileOver(const std::string& from, const std::string& to) {
  // FALSE tells CopyFileA not to fail when the target exists.
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != FALSE; }

void DeleteFolderTree(const std::string& path) {
  // The source is a list of names ending in two NULs. Without FOF_NOCONFIRMATION the shell
  // asks before deleting.
  std::string source = path;
  // This is the first NUL; c_str supplies the second.
  source.push_back('\0');
  SHFILEOPSTRUCTA operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = source.c_str();
  // Without FOF_ALLOWUNDO the shell deletes outright instead of filling the recycle bin.
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
  SHFileOperationA(&operation);
}

bool MoveFileOver(const std::string& from, const std::string& to) {
  // As MOVEFILE_COPY_ALLOWED is not given, a move to another volume fails instead of turning into
  // a copy and a delete, which would not be one step.
  return MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
  // No access asked, so that it opens whatever others share; the name itself, not where a link
  // leads.
  const HANDLE file = CreateFileA(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(file, &info) != FALSE;
  CloseHandle(file);
  // The caller's identity stays untouched when the query fails.
  if (known)
    identity = {info.dwVolumeSerialNumber,
                static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
  return known;
}

// MoveFileOver writes through: its change is on disk when it returns.
bool SyncFolder(const std::string&) { return true; }

bool OthersMayRead(const std::string&) { return false; }

std::string CurrentFolder() {
  // Asked with no buffer, the call returns the length with the final NUL, and the second call
  // returns it without: for "C:\games" that is 9, then 8, so the resize drops the NUL.
  const DWORD length = GetCurrentDirectoryA(0, nullptr);
  std::string folder(length, '\0');
  folder.resize(GetCurrentDirectoryA(length, folder.data()));
  return folder;
}

}  // namespace platform
