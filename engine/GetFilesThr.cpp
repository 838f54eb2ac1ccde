#include "engine/GetFilesThr.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/BZip2.h"
#include "engine/DigestAhead.h"
#include "engine/HostsFile.h"
#include "engine/ListSignature.h"
#include "engine/LstFile.h"
#include "engine/Minisign.h"
#include "engine/Paths.h"
#include "engine/ServedUrl.h"
#include "engine/md5.h"
#include "platform/codepage.h"
#include "platform/elevation.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/http.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

namespace {
constexpr uint32_t kChunk = 1024;
constexpr uint32_t kWriteBlock = 65536;
// The install pass keeps requests open ahead of the entry it works on while they are fewer than
// this, the current one included (as many connections as a browser makes to one server), and
// their packages, as listed, add up to no more than kReadAheadBytes (or one larger package is
// alone there): what the readers hold for the pass stays within that budget.
constexpr size_t kMostRequestsAhead = 6;

// Creates the folder that the file at path lies in, with its parents, when it is missing. The
// outcome is not tested: a folder that cannot be made shows when the file is written.
void CreateFolderOf(const std::string& path) {
  const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
  if (!platform::FolderExists(folder)) platform::CreateFolders(folder);
}

// A file created (or emptied) to be written, whose content is digested as it is written.
class TDigestingFileStream : public TFileStream {
 public:
  explicit TDigestingFileStream(const std::string& path)
      : TFileStream(path, platform::FileMode::CreateExclusive) {}

  int32_t Write(const void* Buffer, int32_t Count) override {
    const int32_t done = TFileStream::Write(Buffer, Count);
    Context.Update(Buffer, static_cast<size_t>(std::max(done, 0)));
    return done;
  }
  TMD5Digest Digest() { return Context.Final(); }

 private:
  TMD5Context Context;
};

// However the install pass ends, the requests it opened ahead and never reached are closed unread.
struct ClosedAtExit {
  TRequestsAhead& Ahead;
  ~ClosedAtExit() { Ahead.Clear(); }
};

// The launcher's own files, which no listed path may take: the program's name as it runs and as
// the list's self entry gives it.
TOwnFiles OwnFilesOf(const std::string& selfEntry, int32_t backupFlag) {
  TOwnFiles own;
  const std::string program = platform::ProgramPath();
  own.Programs.push_back(program.substr(program.find_last_of("\\/") + 1));
  const TStringList self = SplitFields(selfEntry, "|");
  if (selfEntry != "FAIL" && self.Count() > 2) own.Programs.push_back(self[2]);
  own.Backups = backupFlag == 1;
  return own;
}

bool IsInstallablePath(const std::string& path, const TOwnFiles& own) {
  return IsPlainRelativePath(path) && OwnFileClash(path, own).empty();
}

// The body at url when it can be fetched and holds at most kLargestListSignature bytes; empty
// otherwise, which no signature is.
std::string FetchSignature(const std::string& url) {
  platform::HttpGet request(url);
  std::string text;
  if (!request.IsOpen()) return text;
  char buffer[kChunk];
  for (uint32_t n; (n = request.Read(buffer, kChunk)) > 0;) {
    text.append(buffer, n);
    if (text.size() > kLargestListSignature) return {};
  }
  return text;
}

// The signed list package's bytes; ESignatureError when it is too large to be a list.
std::string ReadSignedList(const std::string& path) {
  TFileStream file(path, platform::FileMode::OpenReadDenyWrite);
  const int64_t size = file.GetSize();
  if (size > kLargestSignedList) throw ESignatureError("The list package is too large");
  std::string bytes(static_cast<size_t>(size), '\0');
  if (file.Read(bytes.data(), static_cast<int32_t>(bytes.size())) !=
      static_cast<int32_t>(bytes.size()))
    throw EReadError("Cannot read \"" + path + "\"");
  return bytes;
}
}  // namespace

GFilesThread::GFilesThread(IUpdateWindow& window, platform::HandOver& handOver)
    : WriteHosts(WriteHostsFile),
      MergeHostsElevated([](const TStringList& entries) {
        return ::MergeHostsElevated(platform::ProgramPath(), entries);
      }),
      StartUpdateScript(RunProgram),
      Window(window),
      Hand(handOver) {}

void GFilesThread::Synchronize(void (GFilesThread::*procedure)()) {
  Hand.Run([this, procedure] { (this->*procedure)(); });
}

void GFilesThread::ShowStatus() { Window.SetStatus(StatusText); }

void GFilesThread::SetGaugeMax() {
  if (GaugeSel == 0) Window.SetFileGaugeMax(GaugeValue);
  if (GaugeSel == 1) Window.SetTotalGaugeMax(GaugeValue);
}

void GFilesThread::ShowFileProgress() { Window.SetFileProgress(GaugeValue); }

void GFilesThread::ShowTotalProgress() { Window.SetTotalProgress(GaugeValue); }

void GFilesThread::StoreRevision() { Window.UpdateRevision(KnownRevision); }

void GFilesThread::HideButtons() { Window.HideButtons(); }

void GFilesThread::ShowButtons() { Window.ShowButtons(); }

void GFilesThread::Start(std::unique_ptr<GFilesThread> worker) {
  std::thread([run = std::move(worker)] {
    try {
      run->Execute();
    } catch (...) {
      // Only the final hand-overs can fail here, when the window is gone: the run is over.
    }
  }).detach();
}

void GFilesThread::Execute() {
  BaseDir = platform::CurrentFolder() + "\\";
  try {
    Synchronize(&GFilesThread::HideButtons);
    StatusText = "Downloading updates list";
    Synchronize(&GFilesThread::ShowStatus);
    const std::string list = BaseDir + "files.lst";
    if (TakeList(list)) {
      ReadList();
    } else {
      StatusText = "Update Failed";
      if (platform::FileExists(list)) platform::RemoveFile(list);
    }
  } catch (const std::exception&) {
    Pending = TStringList();
    StatusText = "Update Failed";
    // The list of a run that failed part-way is of no use to the next run, which fetches its own.
    if (platform::FileExists(BaseDir + "files.lst")) platform::RemoveFile(BaseDir + "files.lst");
  }
  Synchronize(&GFilesThread::ShowStatus);
  Synchronize(&GFilesThread::ShowButtons);
}

// The patch base URLs of the update hosts, BaseUrl's first, each ending in "/".
std::vector<std::string> GFilesThread::Hosts() const {
  std::vector<std::string> hosts{BaseUrl};
  hosts.insert(hosts.end(), Mirrors.begin(), Mirrors.end());
  for (std::string& base : hosts)
    if (base.empty() || base.back() != '/') base += '/';
  return hosts;
}

// The hosts a package is fetched from, in turn: the one the run's list came from, then the others
// in their order.
std::vector<std::string> GFilesThread::PackageHosts() const {
  std::vector<std::string> hosts = Hosts();
  const auto listHost = hosts.begin() + static_cast<std::ptrdiff_t>(ListHost);
  std::rotate(hosts.begin(), listHost, listHost + 1);
  return hosts;
}

// Takes the list of the first update host that gives a usable one and extracts it to path; false
// when none does, and nothing of theirs is left then.
bool GFilesThread::TakeList(const std::string& path) {
  const std::vector<std::string> hosts = Hosts();
  for (ListHost = 0; ListHost < hosts.size(); ++ListHost) {
    if (ListHost > 0) {
      StatusText = "Downloading updates list";
      Synchronize(&GFilesThread::ShowStatus);
    }
    if (TakeListFrom(hosts[ListHost], path)) return true;
  }
  ListHost = 0;
  return false;
}

// The list of the host at base, extracted to path: false, and path removed, when it cannot be
// fetched, is refused by its signature, is no whole bzip2 stream (an error page, a list cut short
// that would skip its tail and still store its revision) or is not usable.
bool GFilesThread::TakeListFrom(const std::string& base, const std::string& path) {
  SignedRevision.reset();
  if (!FetchList(base, path + ".bz2")) return false;
  StatusText.clear();
  Synchronize(&GFilesThread::ShowStatus);
  try {
    ExtractPackage(path + ".bz2", path);
    if (IsUsableList(path)) return true;
  } catch (const std::exception&) {
  }
  platform::RemoveFile(path);
  return false;
}

// Downloads the list package from the host at base. With a list key the package counts as fetched
// only when the signature fetched just before it vouches for it; both are fetched once more, a
// moment later, when they do not match, as they would not while a publish replaces them. A refused
// package is removed.
bool GFilesThread::FetchList(const std::string& base, const std::string& package) {
  const std::string url = base + "files.lst.bz2";
  if (ListKey.empty()) return DownloadFile(url, package, true, kLargestSignedList);
  for (int attempt = 1;; ++attempt) {
    const std::string signature = FetchSignature(url + kListSignatureSuffix);
    if (!DownloadFile(url, package, true, kLargestSignedList)) return false;
    try {
      const std::string bytes = ReadSignedList(package);
      SignedRevision = CheckListSignature(ListKey, signature, bytes.data(), bytes.size(),
                                          std::max(KnownRevision, MinRevision));
      return true;
    } catch (const ESignatureError&) {
      platform::RemoveFile(package);
      if (attempt == 2) return false;
      // A publish puts the signature in place, then the list: give it a moment to finish.
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
}

// Whether the extracted list can be acted on: its revision and its ModHosts are numbers and, when
// lists are signed, the revision is the one its signature names. A host that answers with an
// empty body or another bzip2 file gives no such list.
bool GFilesThread::IsUsableList(const std::string& path) {
  TListFile list(path);
  int32_t revision, modHosts;
  return TryStrToInt(list.ReadValue("settings", "Rev"), revision) &&
         TryStrToInt(list.ReadValue("settings", "ModHosts"), modHosts) &&
         (!SignedRevision || revision == *SignedRevision);
}

// The run's steps from reading the list to storing its revision.
void GFilesThread::ReadList() {
  const std::string path = BaseDir + "files.lst";
  Pending = TStringList();
  int32_t revision;
  {
    TListFile list(path);
    revision = StrToInt(list.ReadValue("settings", "Rev"));
    if (StrToInt(list.ReadValue("settings", "ModHosts")) == 1)
      ApplyHosts(list.ReadSection("hosts"));
    SelfEntry = list.ReadSection("self")[0];
    if (SelfEntry != "FAIL") CheckSelfUpdate(SelfEntry);
    CheckFiles(list.ReadSection("files_critical"));
    if (FullCheck || KnownRevision < revision) {
      if (BackupFlag == 1) {
        // Made anew: a folder that could not be removed ends the run, so that old backups never
        // pass for this run's.
        DeleteFolder(BaseDir + "backup");
        if (platform::FolderExists(BaseDir + "backup") ||
            !platform::CreateFolders(BaseDir + "backup"))
          throw EInOutError("Cannot create the folder \"" + BaseDir + "backup\" anew");
      }
      CheckFiles(list.ReadSection("files_normal"));
    }
    InstallFiles();
  }
  Pending = TStringList();
  platform::RemoveFile(path);
  // Only a release that is wholly installed is recorded: after a failed install the next run
  // checks the files of that release again and repairs them.
  if (KnownRevision < revision && StatusText != "Update Failed") {
    KnownRevision = revision;
    Synchronize(&GFilesThread::StoreRevision);
  }
}

bool GFilesThread::DownloadFile(const std::string& url, const std::string& localPath,
                                bool reportProgress, int64_t largest) {
  std::unique_ptr<TBodyAhead> request = RequestsAhead.Take(url);
  // One that could not be opened ahead (Wine's WinINet at times fails an open made while another
  // connection to the server is reset) is opened afresh, as when nothing is ahead.
  if (!request || !request->IsOpen()) request = std::make_unique<TBodyAhead>(url, largest);
  return Download(std::move(request), localPath, reportProgress);
}

// DownloadFile with the request given. The body comes in on a thread of its own, in large reads,
// and the chunks read here are as small as ever; the request is dropped when this is left by an
// error.
bool GFilesThread::Download(std::unique_ptr<TBodyAhead> request, const std::string& localPath,
                            bool reportProgress) {
  GaugeValue = 0;
  if (!request->IsOpen()) {
    Synchronize(&GFilesThread::ShowFileProgress);
    return false;
  }
  {
    platform::File local(localPath, platform::FileMode::CreateExclusive);
    if (!local.IsOpen())
      throw EInOutError("Cannot create \"" + localPath + "\": " + platform::LastErrorMessage());
    try {
      // The chunks are read one after another into a block that is written when full: one write
      // per 64 chunks, where every write costs a call into the system (a dear one under Wine).
      std::vector<char> block(kWriteBlock);
      uint32_t used = 0;
      for (uint32_t n = kChunk; n > 0;) {
        n = request->Read(block.data() + used, kChunk);
        used += n;
        if ((n == 0 || used + kChunk > kWriteBlock) && used > 0) {
          if (local.Write(block.data(), static_cast<int32_t>(used)) != static_cast<int32_t>(used))
            throw EInOutError("Cannot write \"" + localPath +
                              "\": " + platform::LastErrorMessage());
          used = 0;
        }
        if (reportProgress) {
          GaugeValue += static_cast<int32_t>(n);
          Synchronize(&GFilesThread::ShowFileProgress);
        }
      }
      if (!local.Close())
        throw EInOutError("Cannot close \"" + localPath + "\": " + platform::LastErrorMessage());
    } catch (...) {
      // A full disk: the part written is of no use and would only take the space.
      local.Close();
      platform::RemoveFile(localPath);
      throw;
    }
  }
  GaugeValue = 0;
  Synchronize(&GFilesThread::ShowFileProgress);
  return true;
}

// Fetches the package of the listed name into package from the update hosts in turn, the list's
// first, until take (which extracts and checks it) takes one: a host that cannot be opened, or
// whose package take refuses (cut short, damaged, another content), is followed by the next. So a
// host other than the list's serves nothing but what the list's digests name. starting is called
// before each host's turn.
GFilesThread::TFetched GFilesThread::FetchPackage(const std::string& name, int32_t size,
                                                  const std::string& package,
                                                  const std::function<void()>& starting,
                                                  const std::function<bool()>& take) {
  TFetched outcome = TFetched::Nowhere;
  const std::vector<std::string> hosts = PackageHosts();
  for (size_t i = 0; i < hosts.size(); ++i) {
    starting();
    const std::string url = PackageUrl(hosts[i], name);
    if (url.empty()) break;  // on every host
    // Requests are opened ahead on the list's host only; another's is opened in its turn, and
    // those ahead stay in place.
    if (i == 0 ? !DownloadFile(url, package, true, size)
               : !Download(std::make_unique<TBodyAhead>(url, size), package, true))
      continue;
    if (take()) return TFetched::Installed;
    outcome = TFetched::Refused;
  }
  return outcome;
}

TMD5Digest GFilesThread::ExtractPackage(const std::string& packagePath,
                                        const std::string& targetPath) {
  auto package = std::make_unique<TFileStream>(packagePath, platform::FileMode::OpenReadDenyWrite);
  TMD5Digest digest;
  try {
    TDigestingFileStream target(targetPath);
    DecompressStream(*package, target);
    digest = target.Digest();
  } catch (...) {
    package.reset();
    platform::RemoveFile(packagePath);
    throw;
  }
  package.reset();
  platform::RemoveFile(packagePath);
  return digest;
}

void GFilesThread::DecompressStream(TStream& package, TStream& target) {
  SourceStream = &package;
  const int64_t size = package.GetSize();
  GaugeValue = static_cast<int32_t>(size);  // the low 32 bits, as the gauge takes
  GaugeSel = 0;
  Synchronize(&GFilesThread::SetGaugeMax);
  auto finish = [this] {
    SourceStream = nullptr;
    GaugeValue = 0;
    Synchronize(&GFilesThread::ShowFileProgress);
  };
  try {
    DecompressInto(package, target, [this](TObject* sender) { OnExtractProgress(sender); });
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void GFilesThread::OnExtractProgress(TObject*) {
  GaugeValue = static_cast<int32_t>(SourceStream->GetPosition());
  Synchronize(&GFilesThread::ShowFileProgress);
}

// The full path of every entry CheckFiles may digest, empty for the others; a line that is cut
// short is left to the pass, which fails on it when it gets there.
std::vector<std::string> GFilesThread::FilesToDigest(const TStringList& section) const {
  std::vector<std::string> paths(static_cast<size_t>(section.Count()));
  const TOwnFiles own = OwnFilesOf(SelfEntry, BackupFlag);
  for (int i = 0; i < section.Count(); ++i) {
    const TStringList fields = SplitFields(section[i], "|");
    if (fields.Count() > 2 && IsInstallablePath(fields[2], own))
      paths[static_cast<size_t>(i)] = BaseDir + fields[2];
  }
  return paths;
}

void GFilesThread::CheckFiles(const TStringList& section) {
  if (section.Count() == 0 || section[0] == "FAIL") return;
  StatusText = "Checking files";
  Synchronize(&GFilesThread::ShowStatus);
  GaugeSel = 1;
  GaugeValue = section.Count() - 1;
  Synchronize(&GFilesThread::SetGaugeMax);
  TDigestAhead digests(FilesToDigest(section));
  const TOwnFiles own = OwnFilesOf(SelfEntry, BackupFlag);
  for (int i = 0; i < section.Count(); ++i) {
    GaugeValue = i;
    Synchronize(&GFilesThread::ShowTotalProgress);
    const TStringList fields = SplitFields(section[i], "|");
    const std::string& path = fields[2];
    StatusText = "Checking " + path;
    Synchronize(&GFilesThread::ShowStatus);
    if (!IsInstallablePath(path, own)) continue;
    const std::string full = BaseDir + path;
    if (!platform::FileExists(full) ||
        DigestToHex(digests.Take(static_cast<size_t>(i))) != fields[1]) {
      Pending.Add(section[i]);
      StrToInt(fields[0]);  // a size that is no number ends the run here
    }
  }
  GaugeValue = 0;
  Synchronize(&GFilesThread::ShowTotalProgress);
  StatusText.clear();
  Synchronize(&GFilesThread::ShowStatus);
}

void GFilesThread::InstallFiles() {
  if (Pending.Count() == 0) {
    StatusText.clear();
    return;
  }
  bool failed = false;
  GaugeSel = 1;
  GaugeValue = Pending.Count() - 1;
  Synchronize(&GFilesThread::SetGaugeMax);
  const ClosedAtExit closeAhead{RequestsAhead};
  int opened = 0;  // the entries whose requests were opened
  // The window fills here and after each download, the only step that takes a request from it.
  OpenAhead(opened);
  for (int i = 0; i < Pending.Count(); ++i) {
    const TStringList fields = SplitFields(Pending[i], "|");
    const std::string& path = fields[2];
    const int32_t size = StrToInt(fields[0]);
    const std::string target = BaseDir + path;
    CreateFolderOf(target);
    const TFetched fetched = FetchPackage(
        path, size, target + ".bz2",
        [&] {
          StatusText = "Downloading " + path;
          Synchronize(&GFilesThread::ShowStatus);
          GaugeSel = 0;
          GaugeValue = size;
          Synchronize(&GFilesThread::SetGaugeMax);
        },
        [&] {
          OpenAhead(opened);
          return InstallEntry(path, fields[1]);
        });
    if (fetched != TFetched::Installed) {
      StatusText = "Update Failed";
      failed = true;
      if (fetched == TFetched::Nowhere) break;
    }
    GaugeSel = 1;
    GaugeValue = i + 1;
    Synchronize(&GFilesThread::ShowTotalProgress);
  }
  GaugeValue = 0;
  Synchronize(&GFilesThread::ShowTotalProgress);
  StatusText = failed ? "Update Failed" : "All the files have been updated";
}

// Opens the requests of the entries from opened on, on the list's host, while the window ahead has
// room. An entry whose line is cut short or whose size is no number ends the pass when it is
// reached: nothing from it on is opened.
void GFilesThread::OpenAhead(int& opened) {
  const std::string base = PackageHosts()[0];
  for (; opened < Pending.Count() && RequestsAhead.Count() < kMostRequestsAhead; ++opened) {
    const TStringList fields = SplitFields(Pending[opened], "|");
    int32_t size;
    if (fields.Count() < 3 || !TryStrToInt(fields[0], size)) return;
    if (RequestsAhead.Count() > 0 && RequestsAhead.Bytes() + std::max(size, 0) > kReadAheadBytes)
      return;
    const std::string url = PackageUrl(base, fields[2]);
    if (url.empty()) return;
    RequestsAhead.Open(url, size);
  }
}

// The files here are named in the ANSI code page, as the list is. Empty when path is no text in
// it: the entry fails as a package that cannot be fetched.
std::string GFilesThread::PackageUrl(const std::string& base, const std::string& path) const {
  return ServedUrl(base, path + ".bz2", platform::AnsiCodePage());
}

// Backs the installed file up when asked, then extracts the downloaded package beside it and puts
// the result in its place only when its digest is the listed one, in one step: a broken or cut
// package never replaces a working file. False when the entry could not be installed.
bool GFilesThread::InstallEntry(const std::string& path, const std::string& digest) {
  const std::string target = BaseDir + path;
  std::string temporary;
  try {
    if (BackupFlag == 1) {
      const std::string backup = BaseDir + "backup\\" + path;
      CreateFolderOf(backup);
      platform::CopyFileOver(target, backup);
    }
    StatusText = "Extracting " + path;
    Synchronize(&GFilesThread::ShowStatus);
    temporary = CreateTemporaryFile(target);
    if (DigestToHex(ExtractPackage(target + ".bz2", temporary)) == digest &&
        platform::MoveFileOver(temporary, target))
      return true;
  } catch (const std::exception&) {
  }
  if (!temporary.empty()) platform::RemoveFile(temporary);
  platform::RemoveFile(target + ".bz2");
  return false;
}

// The file beside target, named after it with ".gp~" appended, that its new content is written to
// before it takes target's place; created, or emptied when a run that was killed left it.
std::string GFilesThread::CreateTemporaryFile(const std::string& target) {
  const std::string name = target + ".gp~";
  platform::File file(name, platform::FileMode::CreateExclusive);
  if (!file.IsOpen())
    throw EInOutError("Cannot create \"" + name + "\": " + platform::LastErrorMessage());
  return name;
}

void GFilesThread::DeleteFolder(const std::string& path) {
  if (platform::FolderExists(path)) platform::DeleteFolderTree(path);
}
