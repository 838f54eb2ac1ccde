#include "engine/Install.h"

#include <algorithm>
#include <vector>

#include "engine/DeltaList.h"
#include "engine/Download.h"
#include "engine/Extraction.h"
#include "engine/Parts.h"
#include "engine/Patch.h"
#include "engine/PutInPlace.h"
#include "util/Misc.h"

namespace {
// The install pass keeps requests open ahead of the entry it works on while they are fewer than
// this, the current one included (as many connections as a browser makes to one server), and
// their files, as listed, add up to no more than kReadAheadBytes (or one larger file is alone
// there): what the readers hold for the pass stays within that budget.
constexpr size_t kMostRequestsAhead = 6;

// However the install pass ends, the requests it opened ahead and never reached are closed unread.
struct ClosedAtExit {
  TRequestsAhead& Ahead;
  ~ClosedAtExit() { Ahead.Clear(); }
};

// Opens the requests of the pending entries from opened on, on the list's host, while the window
// ahead has room: the delta of an entry that deltas says is patched, the package of the others. An
// entry whose line is cut short or whose size is no number ends the pass when it is reached:
// nothing from it on is opened.
void OpenAhead(TRunContext& run, const TStringList& pending,
               const std::vector<const TDelta*>& deltas, int& opened) {
  const std::string base = run.PackageHosts()[0];
  TRequestsAhead& ahead = run.RequestsAhead;
  for (; opened < pending.Count() && ahead.Count() < kMostRequestsAhead; ++opened) {
    const TStringList fields = SplitFields(pending[opened], "|");
    int32_t size;
    if (fields.Count() < 3 || !TryStrToInt(fields[0], size)) return;
    const TDelta* delta = deltas[static_cast<size_t>(opened)];
    const int32_t listed = delta ? delta->Size : size;
    if (ahead.Count() > 0 && ahead.Bytes() + std::max(listed, 0) > kReadAheadBytes) return;
    const std::string url = ServedFileUrl(base, delta ? DeltaName(*delta) : fields[2] + ".bz2");
    if (url.empty()) return;
    ahead.Open(url, listed,
               delta ? DeltaPartName(delta->NewDigest, delta->BaseDigest)
                     : PackagePartName(fields[1], size));
  }
}

// Extracts the downloaded package into the entry's new content and puts it in place; the package
// never stays. False when the entry could not be installed.
bool InstallPackage(TRunContext& run, const std::string& path, const std::string& digest,
                    const std::string& package) {
  if (PutInPlace(run, path, digest, [&](const std::string& temporary) {
        return ExtractPackage(run, package, temporary);
      }))
    return true;
  run.System.RemoveFile(package);
  return false;
}

}  // namespace

std::string InstallFiles(TRunContext& run, const TStringList& pending) {
  const std::vector<const TDelta*> deltas = ChooseDeltas(run, pending);
  std::vector<std::string> deltaParts;
  for (const TDelta* delta : deltas)
    if (delta) deltaParts.push_back(DeltaPartName(delta->NewDigest, delta->BaseDigest));
  RemoveOtherParts(run, pending, deltaParts);
  if (pending.Count() == 0) {
    run.Parts.RemoveWhenEmpty();
    return "";
  }
  bool failed = false;
  run.Report.GaugeMax(1, pending.Count() - 1);
  const ClosedAtExit closeAhead{run.RequestsAhead};
  int opened = 0;  // the entries whose requests were opened
  // The window fills here and after each download, the only step that takes a request from it.
  const auto openAhead = [&] { OpenAhead(run, pending, deltas, opened); };
  openAhead();
  for (int i = 0; i < pending.Count(); ++i) {
    const TStringList fields = SplitFields(pending[i], "|");
    const std::string& path = fields[2];
    const int32_t size = StrToInt(fields[0]);
    // Whatever stops a delta leaves the installed file as it was, and the package follows, once.
    const TDelta* delta = deltas[static_cast<size_t>(i)];
    if (delta && PatchFile(run, path, fields[1], *delta, openAhead)) {
      run.Report.TotalProgress(i + 1);
      continue;
    }
    const TFetched fetched = FetchServed(
        run, path + ".bz2", size, PackagePartName(fields[1], size),
        [&] {
          run.Report.Status("Downloading " + path);
          run.Report.GaugeMax(0, size);
        },
        [&](const std::string& package) {
          openAhead();
          return InstallPackage(run, path, fields[1], package);
        });
    if (fetched != TFetched::Installed) {
      failed = true;
      if (fetched == TFetched::Nowhere) break;
    }
    run.Report.TotalProgress(i + 1);
  }
  run.Report.TotalProgress(0);
  if (failed) return "Update Failed";
  // What is left is a delta cut short whose file came as its package: of no use any more.
  RemoveOtherParts(run, TStringList(), {});
  run.Parts.RemoveWhenEmpty();
  return "All the files have been updated";
}

void DeleteFolder(platform::ISystem& system, const std::string& path) {
  if (system.FolderExists(path)) system.DeleteFolderTree(path);
}
