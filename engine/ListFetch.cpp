#include "engine/ListFetch.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "engine/Download.h"
#include "engine/Extraction.h"
#include "engine/ListNames.h"
#include "engine/ListSignature.h"
#include "engine/LstFile.h"
#include "engine/Minisign.h"
#include "platform/file_io.h"
#include "util/Misc.h"

namespace {

// The body at url when it can be fetched and holds at most kLargestListSignature bytes; empty
// otherwise, which no signature is.
std::string FetchSignature(platform::ISystem& system, const std::string& url) {
  const std::unique_ptr<platform::IHttpBody> request = system.Fetch(url, 0);
  if (!request->IsOpen()) return {};
  std::string text = platform::ReadUpTo(kLargestListSignature, [&](char* into, size_t count) {
    return size_t{request->Read(into, static_cast<uint32_t>(count))};
  });
  if (text.size() > kLargestListSignature) return {};
  return text;
}

// The signed list package's bytes; ESignatureError when it is too large to be a list.
std::string ReadSignedList(platform::ISystem& system, const std::string& path) {
  const std::unique_ptr<platform::ISystemFile> file =
      system.Open(path, platform::FileMode::OpenReadDenyWrite);
  if (!file) platform::RaiseLastError("Cannot open", path);
  std::string bytes = platform::ReadUpTo(*file, path, kLargestSignedList);
  if (bytes.size() > kLargestSignedList) throw ESignatureError("The list package is too large");
  return bytes;
}

// Downloads the list package from the host at base. With a list key the package counts as fetched
// only when the signature fetched just before it vouches for it; both are fetched once more, a
// moment later, when they do not match, as they would not while a publish replaces them. A refused
// package is removed. signedRevision is the accepted signature's revision.
bool FetchList(TRunContext& run, const std::string& base, const std::string& package,
               std::optional<int32_t>& signedRevision) {
  const TRunSettings& settings = run.Settings;
  const std::string url = base + kListPackage;
  if (settings.ListKey.empty()) return DownloadFile(run, url, package, true, kLargestSignedList);
  for (int attempt = 1;; ++attempt) {
    const std::string signature = FetchSignature(run.System, url + kListSignatureSuffix);
    if (!DownloadFile(run, url, package, true, kLargestSignedList)) return false;
    try {
      const std::string bytes = ReadSignedList(run.System, package);
      signedRevision = CheckListSignature(settings.ListKey, signature, bytes.data(), bytes.size(),
                                          std::max(settings.KnownRevision, settings.MinRevision));
      return true;
    } catch (const ESignatureError&) {
      run.System.RemoveFile(package);
      if (attempt == 2) return false;
      // A publish puts the signature in place, then the list: give it a moment to finish.
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
}

// Whether the extracted list can be acted on: its revision and its ModHosts are numbers and, when
// lists are signed, the revision is the one its signature names. A host that answers with an
// empty body or another bzip2 file gives no such list.
bool IsUsableList(platform::ISystem& system, const std::string& path,
                  const std::optional<int32_t>& signedRevision) {
  TListFile list(system, path);
  int32_t revision, modHosts;
  return TryStrToInt(list.ReadValue("settings", "Rev"), revision) &&
         TryStrToInt(list.ReadValue("settings", "ModHosts"), modHosts) &&
         (!signedRevision || revision == *signedRevision);
}

// The list of the host at base, extracted to path: false, and path removed, when it cannot be
// fetched, is refused by its signature, is no whole bzip2 stream (an error page, a list cut short
// that would skip its tail and still store its revision) or is not usable.
bool TakeListFrom(TRunContext& run, const std::string& base, const std::string& path) {
  std::optional<int32_t> signedRevision;
  if (!FetchList(run, base, path + ".bz2", signedRevision)) return false;
  run.Report.Status("");
  try {
    ExtractPackage(run, path + ".bz2", path);
    if (IsUsableList(run.System, path, signedRevision)) return true;
  } catch (const std::exception&) {
  }
  run.System.RemoveFile(path);
  return false;
}

}  // namespace

bool TakeList(TRunContext& run, const std::string& path) {
  const std::vector<std::string> hosts = run.Hosts();
  for (run.ListHost = 0; run.ListHost < hosts.size(); ++run.ListHost) {
    if (run.ListHost > 0) run.Report.Status("Downloading updates list");
    if (TakeListFrom(run, hosts[run.ListHost], path)) return true;
  }
  run.ListHost = 0;
  return false;
}
