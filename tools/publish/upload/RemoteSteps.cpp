#include "tools/publish/upload/RemoteSteps.h"

#include <optional>
#include <vector>

#include "tools/publish/common/Progress.h"
#include "tools/publish/common/TemporaryFile.h"

namespace {

// Packages keep their names across releases: an edge must ask the origin whether its copy is
// still current (by ETag) before handing one out, as for the list.
const char kCacheControl[] = "Cache-Control: no-cache";

// A file of names, one a line, for rclone's --files-from-raw.
class TNameFile {
 public:
  explicit TNameFile(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      File.Write(name.data(), name.size());
      File.Write("\n", 1);
    }
    File.Close();
  }
  const std::string& Path() const { return File.Path(); }

 private:
  TTemporaryFile File;
};

// "d1/f1.dat.bz2" of rclone's "2024/05/01 12:00:00 INFO  : d1/f1.dat.bz2: Copied (new)".
std::optional<std::string> CopiedName(const std::string& line) {
  const size_t start = line.find(" INFO  : ");
  const size_t end = line.rfind(": Copied (");
  if (start == std::string::npos || end == std::string::npos || end < start + 9) return {};
  return line.substr(start + 9, end - start - 9);
}

}  // namespace

// Copies the files of the served folder at paths (below it, "/" between folders) to the remote
// in one run of rclone, showing its progress when asked.
void Send(const TRclone& rclone, const std::string& served, const UploadOptions& options,
          const std::map<std::string, uint64_t>& sizes, const std::string& doing,
          bool showProgress) {
  std::vector<std::string> names;
  uint64_t bytes = 0;
  for (const auto& [name, size] : sizes) {
    names.push_back(name);
    bytes += size;
  }
  const TNameFile list(names);
  std::vector<std::string> copy = {
      "copy", "--files-from-raw", list.Path(), "--no-check-dest", "--header-upload", kCacheControl};
  RcloneExtras extras;
  TProgress progress(names.size(), bytes);
  if (showProgress) {
    copy.insert(copy.end(), {"-v", "--stats", "0"});
    extras.Line = [&](const std::string& line) {
      const auto name = CopiedName(line);
      if (!name || !sizes.count(*name)) return;
      progress.Add(sizes.at(*name));
      progress.Show();
    };
    progress.Show();
  }
  rclone.Run(doing, copy, {served, options.Remote}, extras);
  if (showProgress) progress.Finish();
}

// Removes the packages whose grace period is up and keeps the record of the others.
void RemoveUnlisted(const TRclone& rclone, const UploadOptions& options, const RemoteState& remote,
                    const RemovalPlan& plan) {
  std::vector<std::string> remove = plan.Remove;
  if (remote.HasRecord && plan.Waiting.empty()) remove.push_back(kUnlistedRecordName);
  if (!remove.empty()) {
    const TNameFile names(remove);
    rclone.Run("removing " + std::to_string(plan.Remove.size()) + " unlisted packages",
               {"delete", "--files-from-raw", names.Path()}, {options.Remote});
  }
  const std::string text = UnlistedRecordText(plan.Waiting);
  if (plan.Waiting.empty() || text == remote.RecordText) return;
  TTemporaryFile record;
  record.Write(text.data(), text.size());
  record.Close();
  const std::string target = RemoteChild(options.Remote, kUnlistedRecordName);
  rclone.Run("writing " + target, {"copyto"}, {record.Path(), target});
}
