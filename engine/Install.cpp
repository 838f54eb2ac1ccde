#include "engine/Install.h"

#include <algorithm>
#include <memory>

#include "engine/Download.h"
#include "engine/Extraction.h"
#include "engine/Parts.h"
#include "engine/md5.h"
#include "platform/error.h"
#include "util/Misc.h"

namespace {
// The install pass keeps requests open ahead of the entry it works on while they are fewer than
// this, the current one included (as many connections as a browser makes to one server), and
// their packages, as listed, add up to no more than kReadAheadBytes (or one larger package is
// alone there): what the readers hold for the pass stays within that budget.
constexpr size_t kMostRequestsAhead = 6;

// Creates the folder that the file at path lies in, with its parents, when it is missing. The
// outcome is not tested: a folder that cannot be made shows when the file is written.
void CreateFolderOf(platform::ISystem& system, const std::string& path) {
  const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
  if (!system.FolderExists(folder)) system.CreateFolders(folder);
}

// However the install pass ends, the requests it opened ahead and never reached are closed unread.
struct ClosedAtExit {
  TRequestsAhead& Ahead;
  ~ClosedAtExit() { Ahead.Clear(); }
};

// Opens the requests of the pending entries from opened on, on the list's host, while the window
// ahead has room. An entry whose line is cut short or whose size is no number ends the pass when
// it is reached: nothing from it on is opened.
void OpenAhead(TRunContext& run, const TStringList& pending, int& opened) {
  const std::string base = run.PackageHosts()[0];
  TRequestsAhead& ahead = run.RequestsAhead;
  for (; opened < pending.Count() && ahead.Count() < kMostRequestsAhead; ++opened) {
    const TStringList fields = SplitFields(pending[opened], "|");
    int32_t size;
    if (fields.Count() < 3 || !TryStrToInt(fields[0], size)) return;
    if (ahead.Count() > 0 && ahead.Bytes() + std::max(size, 0) > kReadAheadBytes) return;
    const std::string url = ServedFileUrl(base, fields[2] + ".bz2");
    if (url.empty()) return;
    ahead.Open(url, size, PackagePartName(fields[1], size));
  }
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

// Backs the installed file up when asked, then extracts the downloaded package beside it and puts
// the result in its place only when its digest is the listed one, in one step: a broken or cut
// package never replaces a working file. False when the entry could not be installed.
bool InstallEntry(TRunContext& run, const std::string& path, const std::string& digest,
                  const std::string& package) {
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
    temporary = CreateTemporaryFile(system, target);
    if (DigestToHex(ExtractPackage(run, package, temporary)) == digest &&
        system.MoveFileOver(temporary, target))
      return true;
  } catch (const std::exception&) {
  }
  if (!temporary.empty()) system.RemoveFile(temporary);
  system.RemoveFile(package);
  return false;
}

}  // namespace

std::string InstallFiles(TRunContext& run, const TStringList& pending) {
  RemoveOtherParts(run, pending, {});
  if (pending.Count() == 0) return "";
  bool failed = false;
  run.Report.GaugeMax(1, pending.Count() - 1);
  const ClosedAtExit closeAhead{run.RequestsAhead};
  int opened = 0;  // the entries whose requests were opened
  // The window fills here and after each download, the only step that takes a request from it.
  OpenAhead(run, pending, opened);
  for (int i = 0; i < pending.Count(); ++i) {
    const TStringList fields = SplitFields(pending[i], "|");
    const std::string& path = fields[2];
    const int32_t size = StrToInt(fields[0]);
    const std::string target = run.BaseDir + path;
    CreateFolderOf(run.System, target);
    const TFetched fetched = FetchServed(
        run, path + ".bz2", size, PackagePartName(fields[1], size),
        [&] {
          run.Report.Status("Downloading " + path);
          run.Report.GaugeMax(0, size);
        },
        [&](const std::string& package) {
          OpenAhead(run, pending, opened);
          return InstallEntry(run, path, fields[1], package);
        });
    if (fetched != TFetched::Installed) {
      failed = true;
      if (fetched == TFetched::Nowhere) break;
    }
    run.Report.TotalProgress(i + 1);
  }
  run.Report.TotalProgress(0);
  return failed ? "Update Failed" : "All the files have been updated";
}

void DeleteFolder(platform::ISystem& system, const std::string& path) {
  if (system.FolderExists(path)) system.DeleteFolderTree(path);
}
