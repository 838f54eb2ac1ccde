/*
 * Locks the served folder for one publish and, unless Keep is called, removes on destruction the
 * folders it made that are still empty.
 */
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "tools/publish/common/FolderLock.h"

class TLockedFolder {
 public:
  explicit TLockedFolder(const std::string& folder);
  ~TLockedFolder();
  TLockedFolder(const TLockedFolder&) = delete;
  TLockedFolder& operator=(const TLockedFolder&) = delete;

  void Keep() { Published = true; }
  void MakeFolder(const std::string& path);

 private:
  void LeaveIfMade();

  std::string Folder;
  bool Made = false;
  bool Published = false;
  std::optional<TFolderLock> Lock;
  /* Guards NewFolders, since packing threads call MakeFolder concurrently. */
  std::mutex NewFoldersLock;
  std::set<std::string> NewFolders;
};

void StopIfInterrupted();
