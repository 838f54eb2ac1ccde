#include "engine/Download.h"

#include <vector>

#include "engine/ServedUrl.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/file_io.h"

namespace {
constexpr uint32_t kChunk = 1024;
constexpr uint32_t kWriteBlock = 65536;

// DownloadFile with the request given. The body comes in on a thread of its own, in large reads,
// and the chunks read here are as small as ever; the request is dropped when this is left by an
// error.
bool Download(TRunContext& run, std::unique_ptr<TBodyAhead> request, const std::string& localPath,
              bool reportProgress) {
  if (!request->IsOpen()) {
    run.Report.FileProgress(0);
    return false;
  }
  {
    const std::unique_ptr<platform::ISystemFile> local =
        run.System.Open(localPath, platform::FileMode::CreateExclusive);
    if (!local) platform::RaiseLastError("Cannot create", localPath);
    try {
      // The chunks are read one after another into a block that is written when full: one write
      // per 64 chunks, where every write costs a call into the system (a dear one under Wine).
      std::vector<char> block(kWriteBlock);
      uint32_t used = 0;
      int32_t received = 0;
      for (uint32_t n = kChunk; n > 0;) {
        n = request->Read(block.data() + used, kChunk);
        used += n;
        if ((n == 0 || used + kChunk > kWriteBlock) && used > 0) {
          platform::WriteAll(*local, localPath, block.data(), used);
          used = 0;
        }
        if (reportProgress) {
          received += static_cast<int32_t>(n);
          run.Report.FileProgress(received);
        }
      }
      if (!local->Close()) platform::RaiseLastError("Cannot close", localPath);
    } catch (...) {
      // A full disk: the part written is of no use and would only take the space.
      local->Close();
      run.System.RemoveFile(localPath);
      throw;
    }
  }
  run.Report.FileProgress(0);
  return true;
}

}  // namespace

bool DownloadFile(TRunContext& run, const std::string& url, const std::string& localPath,
                  bool reportProgress, int64_t largest) {
  std::unique_ptr<TBodyAhead> request = run.RequestsAhead.Take(url);
  // One that could not be opened ahead (Wine's WinINet at times fails an open made while another
  // connection to the server is reset) is opened afresh, as when nothing is ahead.
  if (!request || !request->IsOpen())
    request = std::make_unique<TBodyAhead>(run.System, url, largest);
  return Download(run, std::move(request), localPath, reportProgress);
}

// A host that cannot be opened, or whose file take refuses (cut short, damaged, another
// content), is followed by the next. So a host other than the list's serves nothing but what the
// list's digests name.
TFetched FetchServed(TRunContext& run, const std::string& name, int64_t size,
                     const std::string& partName, const std::function<void()>& starting,
                     const std::function<bool(const std::string&)>& take) {
  TFetched outcome = TFetched::Nowhere;
  const std::string part = run.Parts.Path(partName);
  const std::vector<std::string> hosts = run.PackageHosts();
  for (size_t i = 0; i < hosts.size(); ++i) {
    starting();
    const std::string url = ServedFileUrl(hosts[i], name);
    if (url.empty()) break;  // on every host
    // Requests are opened ahead on the list's host only; another's is opened in its turn, and
    // those ahead stay in place.
    if (i == 0 ? !DownloadFile(run, url, part, true, size)
               : !Download(run, std::make_unique<TBodyAhead>(run.System, url, size), part, true))
      continue;
    if (take(part)) return TFetched::Installed;
    outcome = TFetched::Refused;
  }
  return outcome;
}

void RemoveOtherParts(TRunContext& /*run*/, const TStringList& /*pending*/,
                      const std::vector<std::string>& /*keep*/) {}

// The files here are named in the ANSI code page, as the list is. Empty when name is no text in
// it: the entry fails as a file that cannot be fetched.
std::string ServedFileUrl(const std::string& base, const std::string& name) {
  return ServedUrl(base, name, platform::AnsiCodePage());
}
