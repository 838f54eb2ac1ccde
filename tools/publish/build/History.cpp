#include "tools/publish/build/History.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/BZip2.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "tools/publish/common/Parallel.h"
#include "tools/publish/common/Unpack.h"
#include "tools/publish/common/WholeFile.h"
#include "util/Exceptions.h"
#include "util/Numbers.h"
#include "util/Stream.h"

namespace fs = std::filesystem;

namespace {

const char kHeader[] = "glintpost-publish history 1";
const char kRevisionTag[] = "revision ";
// The record of the revisions, beside the folder of versions.
const char kRecordName[] = "revisions";
// The record is read whole: ten revisions of 100,000 files take about 5 MB.
constexpr size_t kLargestRecord = 64 << 20;

// One line "glintpost-publish history 1", then for each revision, oldest first, a line "revision N"
// and one line "MD5|NAME" per file.
std::string HistoryText(const std::vector<HistoryRecord>& records) {
  std::string text = std::string(kHeader) + "\n";
  for (const HistoryRecord& record : records) {
    text += kRevisionTag + std::to_string(record.Revision) + "\n";
    for (const auto& [name, md5] : record.Digests) text += md5 + "|" + name + "\n";
  }
  return text;
}

// The records of a record file's text, which the store's own writing makes: anything else raises
// EConvertError naming the line.
std::vector<HistoryRecord> ParseHistory(const std::string& text) {
  std::vector<HistoryRecord> records;
  size_t number = 0;
  for (size_t start = 0; start < text.size();) {
    ++number;
    const size_t end = text.find('\n', start);
    auto refuse = [&](const std::string& why) {
      return EConvertError("line " + std::to_string(number) + " " + why);
    };
    if (end == std::string::npos) throw refuse("has no line end");
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (number == 1) {
      if (line != kHeader) throw refuse("is not \"" + std::string(kHeader) + "\"");
      continue;
    }
    if (line.rfind(kRevisionTag, 0) == 0) {
      const auto revision =
          ParseInteger<uint32_t>(std::string_view(line).substr(sizeof kRevisionTag - 1));
      if (!revision || *revision > 0x7FFFFFFFu) throw refuse("has no revision number");
      records.push_back({static_cast<int32_t>(*revision), {}});
      continue;
    }
    const size_t bar = line.find('|');
    if (records.empty() || bar != 32 || !IsDigestHex(line.substr(0, 32)) || line.size() == 33)
      throw refuse("is not MD5|NAME within a revision");
    if (!records.back().Digests.emplace(line.substr(33), line.substr(0, 32)).second)
      throw refuse("names a file again");
  }
  if (number == 0) throw EConvertError("it is empty");
  return records;
}

}  // namespace

std::string HistoryFolder(const std::string& patchDir) {
  std::error_code error;
  fs::path patch = fs::weakly_canonical(platform::TextToPath(patchDir), error);
  if (error) patch = fs::absolute(platform::TextToPath(patchDir));
  if (!patch.has_filename()) patch = patch.parent_path();
  std::string folder;
  platform::PathToText(patch, folder);
  return folder + ".history";
}

// The store beside patchDir, which keeps keep revisions, as it is now; nothing is written yet. A
// record that cannot be read is a warning: the store starts afresh, and deltas are made again from
// the next publish on.
THistory::THistory(const std::string& patchDir, size_t keep, std::vector<std::string>& warnings)
    : Folder(HistoryFolder(patchDir)), Versions(Folder + "/versions"), Keep(keep) {
  const std::string path = Folder + "/" + kRecordName;
  if (!platform::FileExists(path)) return;
  try {
    Known = ParseHistory(ReadSmallFile(path, "history record", kLargestRecord));
  } catch (const Exception& e) {
    warnings.push_back("the history store's record \"" + path + "\" cannot be read (" + e.Message +
                       "): deltas are made from the served revision only, and it is written anew");
  }
}

// Undoes what Commit did not keep: the staged versions go, and the store's folders if this
// publish made them.
THistory::~THistory() {
  StagedFiles.clear();
  Placement.reset();
  if (Made && !Committed) {
    std::error_code error;
    fs::remove(platform::TextToPath(Versions), error);  // only when empty
    fs::remove(platform::TextToPath(Folder), error);
  }
}

// Adds the served list as the newest revision when the store's newest is not the same: a publish
// without deltas came between, or one stopped before it could update the store, or the store is
// new beside a folder that has served releases already.
void THistory::Follow(const FileList& served) {
  HistoryRecord record{served.Revision, {}};
  for (const auto* section : {&served.Critical, &served.Normal})
    for (const ListEntry& entry : *section) record.Digests[entry.Name] = entry.Md5;
  if (!Known.empty() && Known.back().Revision == served.Revision) {
    bool same = true;
    for (const auto& [name, md5] : Known.back().Digests) {
      const auto listed = record.Digests.find(name);
      same = same && listed != record.Digests.end() && listed->second == md5;
    }
    if (same) return;
  }
  Known.push_back(std::move(record));
}

// The digests that the file listed as name had in the last revisions the store keeps.
std::set<std::string> THistory::EarlierDigests(const std::string& name) const {
  std::set<std::string> digests;
  const size_t first = Known.size() > Keep ? Known.size() - Keep : 0;
  for (size_t i = first; i < Known.size(); ++i)
    if (const auto found = Known[i].Digests.find(name); found != Known[i].Digests.end())
      digests.insert(found->second);
  return digests;
}

// Where the version with the digest md5 is, stored or staged; empty when the store has none.
std::string THistory::Version(const std::string& md5) {
  {
    std::lock_guard<std::mutex> guard(StagedLock);
    if (const auto staged = Staged.find(md5); staged != Staged.end()) return staged->second;
  }
  const std::string path = Versions + "/" + md5;
  return platform::FileExists(path) ? path : "";
}

void THistory::MakeFolders() {
  std::lock_guard<std::mutex> guard(StagedLock);
  if (Placement) return;
  if (!platform::FolderExists(Folder)) Made = true;
  if (!platform::CreateFolders(Versions))
    platform::RaiseLastError("Cannot create the history store's folder", Versions);
  Placement = std::make_unique<TPlacement>();
}

// Unpacks the served package of a file whose contents have the digest md5 into the store, staged
// until Commit; from any thread. Returns where it is, or empty with a warning when the package
// does not hold those contents.
std::string THistory::Stage(const std::string& md5, const std::string& package,
                            std::vector<std::string>& warnings) {
  MakeFolders();
  TNewFile file = Placement->Create(Versions + "/" + md5);
  TMD5Context digest;
  try {
    TFileStream in(package, platform::FileMode::OpenReadDenyWrite);
    Unpack(in, [&](const char* data, size_t size) {
      if (platform::Interrupted()) throw EInOutError("interrupted, nothing published");
      digest.Update(data, size);
      file.Write(data, size);
    });
  } catch (const EBZip2Error& e) {
    std::lock_guard<std::mutex> guard(StagedLock);
    warnings.push_back(package + ": " + DamageText(e.Message, false) +
                       ", so no delta is made from it");
    return "";
  }
  file.Complete();
  file.Close();
  std::lock_guard<std::mutex> guard(StagedLock);
  if (DigestToHex(digest.Final()) != md5) {
    warnings.push_back(package +
                       ": its contents are not the ones listed, so no delta is made "
                       "from it");
    return "";
  }
  Staged[md5] = file.Path();
  StagedFiles.push_back(std::move(file));
  return Staged[md5];
}

// Copies the files whose versions the store lacks from the release on jobs threads, each checked
// against its listed digest (a file changed since it was packed is left out, with a warning), and
// puts them in place.
void THistory::CaptureVersions(const std::vector<HistoryFile>& files, unsigned jobs,
                               std::vector<std::string>& warnings) {
  std::vector<const HistoryFile*> missing;
  std::set<std::string> seen;
  for (const HistoryFile& file : files)
    if (seen.insert(file.Md5).second && Version(file.Md5).empty()) missing.push_back(&file);
  std::vector<std::optional<TNewFile>> copies(missing.size());
  std::mutex lock;
  RunParallel(
      missing.size(), jobs,
      [&](size_t i) {
        if (platform::Interrupted()) throw EInOutError("interrupted");
        TNewFile copy = Placement->Create(Versions + "/" + missing[i]->Md5);
        TMD5Context digest;
        ReadWhole(missing[i]->Source, [&](const char* data, size_t size) {
          digest.Update(data, size);
          copy.Write(data, size);
        });
        copy.Complete();
        copy.Close();
        if (DigestToHex(digest.Final()) == missing[i]->Md5) {
          copies[i].emplace(std::move(copy));
          return;
        }
        std::lock_guard<std::mutex> guard(lock);
        warnings.push_back(missing[i]->Source +
                           ": changed since it was packed, so the history store keeps no version "
                           "of it and the next publish makes no delta from it");
      },
      [] {});
  for (auto& copy : copies)
    if (copy) Placement->PutInPlace(*copy);
}

// Removes the versions that none of the kept records names, and whatever else the versions folder
// holds (a killed publish's leftovers).
void THistory::Prune(const std::vector<HistoryRecord>& kept, std::vector<std::string>& warnings) {
  std::set<std::string> needed;
  for (const HistoryRecord& record : kept)
    for (const auto& [name, md5] : record.Digests) needed.insert(md5);
  std::error_code error;
  for (fs::directory_iterator entry(platform::TextToPath(Versions), error), end;
       !error && entry != end; entry.increment(error)) {
    std::string name;
    platform::PathToText(entry->path().filename(), name);
    if (needed.count(name)) continue;
    const std::string path = Versions + "/" + name;
    if (!platform::RemoveFile(path))
      warnings.push_back("Cannot remove \"" + path + "\": " + platform::LastErrorMessage());
  }
}

// Once the list of revision is published: keeps the versions of files that the store lacks (the
// staged ones, then copies from the release), records the revision, and removes what the last
// Keep revisions no longer need. The record is replaced last, in one step: a store stopped on the
// way keeps its record, and the versions it names. A failure is a warning: the publish is done,
// and the next one follows the served list.
void THistory::Commit(int32_t revision, const std::vector<HistoryFile>& files, unsigned jobs,
                      std::vector<std::string>& warnings) {
  if (files.empty() && !platform::FolderExists(Folder)) return;  // nothing to keep deltas of
  try {
    MakeFolders();
    for (TNewFile& file : StagedFiles) Placement->PutInPlace(file);
    StagedFiles.clear();
    Staged.clear();
    CaptureVersions(files, jobs, warnings);
    HistoryRecord record{revision, {}};
    for (const HistoryFile& file : files) record.Digests[file.Name] = file.Md5;
    Known.push_back(std::move(record));
    std::vector<HistoryRecord> kept(
        Known.end() - static_cast<std::ptrdiff_t>(std::min(Known.size(), Keep)), Known.end());
    // A record names only what the store holds.
    for (HistoryRecord& each : kept)
      std::erase_if(each.Digests, [&](const auto& file) { return Version(file.second).empty(); });
    const std::string text = HistoryText(kept);
    TNewFile recordFile = Placement->Create(Folder + "/" + kRecordName);
    recordFile.Write(text.data(), text.size());
    recordFile.Complete();
    Placement->Finish(recordFile);
    Committed = true;
    Known = kept;
    Prune(kept, warnings);
  } catch (const Exception& e) {
    warnings.push_back("the history store \"" + Folder + "\" was not updated (" + e.Message +
                       "): the next publish makes no delta from this revision");
  }
}
