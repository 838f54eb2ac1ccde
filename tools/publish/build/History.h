#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tools/publish/build/Placement.h"
#include "tools/publish/common/FileList.h"

// The folder beside the served one where the tool keeps the earlier versions that deltas are made
// from: "<PATCH_DIR>.history", never inside the served folder, so that no server hands it out.
std::string HistoryFolder(const std::string& patchDir);

// A published revision as the store remembers it: the digest of each file whose version it keeps,
// by the file's list name.
struct HistoryRecord {
  int32_t Revision = 0;
  std::map<std::string, std::string> Digests;
};

// A file of the new release whose version the store keeps once it is published.
struct HistoryFile {
  std::string Name;    // as listed
  std::string Md5;     // as listed
  std::string Source;  // the release's file
};

// The history store of one publish: what the last revisions listed and their versions, read at
// the start; versions that the publish unpacks from the served packages are staged, and nothing
// changes in the store before Commit, which follows the publish of the list.
class THistory {
 public:
  THistory(const std::string& patchDir, size_t keep, std::vector<std::string>& warnings);
  ~THistory();
  THistory(const THistory&) = delete;
  THistory& operator=(const THistory&) = delete;

  void Follow(const FileList& served);
  std::set<std::string> EarlierDigests(const std::string& name) const;
  std::string Version(const std::string& md5);
  std::string Stage(const std::string& md5, const std::string& package,
                    std::vector<std::string>& warnings);
  void Commit(int32_t revision, const std::vector<HistoryFile>& files, unsigned jobs,
              std::vector<std::string>& warnings);

 private:
  void MakeFolders();
  void CaptureVersions(const std::vector<HistoryFile>& files, unsigned jobs,
                       std::vector<std::string>& warnings);
  void Prune(const std::vector<HistoryRecord>& kept, std::vector<std::string>& warnings);

  std::string Folder;
  std::string Versions;
  size_t Keep;
  bool Made = false;  // the store's folder was made by this publish
  std::vector<HistoryRecord> Known;
  std::mutex StagedLock;
  std::map<std::string, std::string> Staged;  // digest -> where its version is staged
  std::vector<TNewFile> StagedFiles;
  std::unique_ptr<TPlacement> Placement;  // the store's new files, undone unless committed
  bool Committed = false;
};
