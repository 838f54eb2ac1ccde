#include "engine/Download.h"

#include <set>
#include <vector>

#include "engine/Parts.h"
#include "engine/ServedUrl.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/file_io.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

namespace {
constexpr uint32_t kChunk = 1024;
constexpr uint32_t kWriteBlock = 65536;

// Writes the body of the open request to file from where it stands, showing on the file gauge,
// when reportProgress is set, the bytes the file holds (held before the body). The body comes in
// on a thread of its own, in large reads, and the chunks read here are as small as ever. Returns
// the bytes written.
int64_t WriteBody(TRunContext& run, TBodyAhead& request, platform::ISystemFile& file,
                  const std::string& path, bool reportProgress, int64_t held) {
  // The chunks are read one after another into a block that is written when full: one write
  // per 64 chunks, where every write costs a call into the system (a dear one under Wine).
  std::vector<char> block(kWriteBlock);
  uint32_t used = 0;
  int64_t written = 0;
  for (uint32_t n = kChunk; n > 0;) {
    n = request.Read(block.data() + used, kChunk);
    used += n;
    if ((n == 0 || used + kChunk > kWriteBlock) && used > 0) {
      platform::WriteAll(file, path, block.data(), used);
      written += used;
      used = 0;
    }
    if (reportProgress) run.Report.FileProgress(static_cast<int32_t>(held + written + used));
  }
  return written;
}

// DownloadFile with the request given; the request is dropped when this is left by an error.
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
      WriteBody(run, *request, *local, localPath, reportProgress, 0);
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

// What a download into a part came to.
enum class TReceived {
  NotOpened,  // the URL could not be opened: the part is as it was
  Failed,     // an answer that is neither the file nor its rest: the part is as it was
  Short,      // the file's body broke off before its end: the part is kept for the rest
  Whole,      // the part holds what the server has for the file, for take to judge
};

// Downloads the request's body into the part, which holds have bytes of a file of size bytes:
// after them when the answer is the rest of that file, in their place when it is the whole file
// (a server that ignores ranges sends it all). A body that breaks off is Short only when the
// answer gave the listed size: an answer of another size is another file, which take refuses.
// What is written stays when this is left by an error (a full disk): the next run goes on from
// there.
TReceived ReceivePart(TRunContext& run, TBodyAhead& request, const std::string& partName,
                      const std::string& part, int64_t have, int64_t size) {
  if (!request.IsOpen()) {
    run.Report.FileProgress(0);
    return TReceived::NotOpened;
  }
  const int64_t start = request.Start();
  const bool rest = start > 0;
  if (start < 0 || (rest && (start != have || request.FileSize() != size)))
    return TReceived::Failed;
  int64_t held = 0;
  {
    const std::unique_ptr<platform::ISystemFile> file = run.System.Open(
        part, rest ? platform::FileMode::OpenExclusive : platform::FileMode::CreateExclusive);
    if (!file) platform::RaiseLastError("Cannot create", part);
    if (rest) {
      held = file->Seek(0, platform::SeekOrigin::End);
      if (held < 0) platform::RaiseLastError("Cannot write", part);
      if (held != have) throw EInOutError("The part \"" + part + "\" changed while it was used");
    }
    run.Parts.Record(partName, held);
    held += WriteBody(run, request, *file, part, true, held);
    run.Parts.Record(partName, held);
    if (!file->Close()) platform::RaiseLastError("Cannot close", part);
  }
  run.Report.FileProgress(0);
  return held < size && request.FileSize() == size ? TReceived::Short : TReceived::Whole;
}

}  // namespace

bool DownloadFile(TRunContext& run, const std::string& url, const std::string& localPath,
                  bool reportProgress, int64_t largest) {
  std::unique_ptr<TBodyAhead> request = run.RequestsAhead.Take(url);
  // One that could not be opened ahead (Wine's WinINet at times fails an open made while another
  // connection to the server is reset) is opened afresh, as when nothing is ahead.
  if (!request || !request->IsOpen())
    request = std::make_unique<TBodyAhead>(run.System, url, 0, largest);
  return Download(run, std::move(request), localPath, reportProgress);
}

// A host that cannot be opened, that answers neither with the file nor with the rest asked for,
// or whose file is cut short or refused by take (damaged, another content), is followed by the
// next, which goes on with the part that the one before left. So a host other than the list's
// serves nothing but what the list's digests name. A part already whole is taken without a
// request.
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
    // those ahead stay in place. The one ahead is taken even when the part needs none.
    std::unique_ptr<TBodyAhead> request = i == 0 ? run.RequestsAhead.Take(url) : nullptr;
    int64_t have = run.Parts.Size(partName);
    if (have > size) {  // no part of this file: fetched afresh
      if (run.System.RemoveFile(part)) run.Parts.Gone(partName);
      have = 0;
    }
    if (have < size) {
      // One that could not be opened ahead (Wine's WinINet at times fails an open made while
      // another connection to the server is reset) is opened afresh, as when nothing is ahead.
      if (!request || request->From() != have || !request->IsOpen())
        request = std::make_unique<TBodyAhead>(run.System, url, have, size);
      const TReceived received = ReceivePart(run, *request, partName, part, have, size);
      request.reset();
      if (received == TReceived::NotOpened) continue;
      outcome = TFetched::Refused;
      if (received != TReceived::Whole) continue;
    }
    const bool taken = take(part);
    run.Parts.Gone(partName);  // take removes it, taken or not
    if (taken) return TFetched::Installed;
    outcome = TFetched::Refused;
  }
  return outcome;
}

// The self entry's part is kept as well: a self-update cut short goes on in the next run.
void RemoveOtherParts(TRunContext& run, const TStringList& pending,
                      const std::vector<std::string>& keep) {
  std::set<std::string> kept(keep.begin(), keep.end());
  const auto keepPackage = [&](const std::string& entry) {
    const TStringList fields = SplitFields(entry, "|");
    int32_t size;
    if (fields.Count() >= 3 && TryStrToInt(fields[0], size))
      kept.insert(PackagePartName(fields[1], size));
  };
  for (int i = 0; i < pending.Count(); ++i) keepPackage(pending[i]);
  keepPackage(run.SelfEntry);
  run.Parts.KeepOnly(kept);
}

// The files here are named in the ANSI code page, as the list is. Empty when name is no text in
// it: the entry fails as a file that cannot be fetched.
std::string ServedFileUrl(const std::string& base, const std::string& name) {
  return ServedUrl(base, name, platform::AnsiCodePage());
}
