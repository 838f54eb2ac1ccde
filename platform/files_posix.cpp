/*
 * Answers questions about paths and changes the files and folders they name, through POSIX calls
 * and std::filesystem. Nothing is kept between calls. The std::filesystem calls are given an
 * error_code, so that a file system error is not thrown at the caller.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/files.h"
#include "platform/native_path.h"

namespace fs = std::filesystem;

namespace platform {

bool FileExists(const std::string& path) {
  struct stat info;
  // stat follows links, so a link that leads nowhere counts as missing; devices and sockets count
  // as files.
  return stat(NativePath(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat info;
  return stat(NativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsLinkOrReparsePoint(const fs::path& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool CreateFolders(const std::string& path) {
  std::error_code error;
  fs::create_directories(NativePath(path), error);
  // The result is read from the disk, so a folder that was there before, or that another process
  // made meanwhile, gives true.
  return FolderExists(path);
}

bool CopyFileOver(const std::string& from, const std::string& to) {
  std::error_code error;
  return fs::copy_file(NativePath(from), NativePath(to), fs::copy_options::overwrite_existing,
                       error);
}

bool RemoveFile(const std::string& path) { return unlink(NativePath(path).c_str()) == 0; }

void DeleteFolderTree(const std::string& path) {
  std::error_code error;
  fs::remove_all(NativePath(path), error);
}

bool MoveFileOver(const std::string& from, const std::string& to) {
  const std::string target = NativePath(to);
  // rename replaces the name atomically within one file system and fails across two.
  if (std::rename(NativePath(from).c_str(), target.c_str()) != 0) return false;
  const int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd != -1) {
    // The rename has already happened, so the result does not depend on this flush. It covers the
    // file's contents; the changed name is flushed by SyncFolder.
    fsync(fd);
    close(fd);
  }
  return true;
}

bool IdentifyFile(const std::string& path, FileIdentity& identity) {
  struct stat info;
  if (lstat(NativePath(path).c_str(), &info) != 0) return false;
  identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

bool SyncFolder(const std::string& folder) {
  const int fd = open(NativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd == -1) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

bool OthersMayRead(const std::string& path) {
  struct stat info;
  // Mode 0640 gives true by its group bit; 0600 or a missing path gives false.
  return stat(NativePath(path).c_str(), &info) == 0 && (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

std::string CurrentFolder() {
  std::error_code error;
  // On an error current_path returns an empty path, so the caller gets an empty string.
  return fs::current_path(error).string();
}

}  // namespace platform
