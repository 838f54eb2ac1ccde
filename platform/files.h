#pragma once

#include <filesystem>
#include <string>

#include "platform/file.h"

namespace platform {

// True for an existing file; a folder is not a file.
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// True for a symbolic link, and on Windows for any reparse point (a junction, a mount point),
// wherever it leads; false when nothing is there.
bool IsLinkOrReparsePoint(const std::filesystem::path& path);
// Creates the folder and every missing parent; true when the folder exists afterwards.
bool CreateFolders(const std::string& path);
// Copies from over to, replacing an existing file at to.
bool CopyFileOver(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
// Removes the folder with everything in it, without asking and without a recycle bin.
void DeleteFolderTree(const std::string& path);
// Puts from in place of to in one step, replacing to if it exists, and flushes it to disk.
bool MoveFileOver(const std::string& from, const std::string& to);
// The identity of the file that path names itself, a link not followed. False when there is none.
bool IdentifyFile(const std::string& path, FileIdentity& identity);
// Puts the folder's new and changed names on disk. On Windows MoveFileOver has already done so.
bool SyncFolder(const std::string& folder);
// True when others than the file's owner may read it (its group or everyone). Windows keeps no
// such mode: false there.
bool OthersMayRead(const std::string& path);
// The process's current folder, without a final separator unless it is a root.
std::string CurrentFolder();

}  // namespace platform
