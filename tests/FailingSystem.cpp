#include "tests/FailingSystem.h"

#include <algorithm>

namespace {

// Real leaves the question of access rights to the real system; the other two are answered here,
// Injected with no and Denied with yes.
enum class TLast { Real, Injected, Denied };
// How the calling thread's last call to the tests' system failed.
thread_local TLast Last = TLast::Real;

// Lets paths with mixed separators be compared as text: "inst\a/b" becomes "inst/a/b". Case is
// kept.
std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Holds a plain reference to the system, which must outlive the file. Path serves only to name the
// file in a failure report.
class CountedFile : public platform::ISystemFile {
 public:
  CountedFile(FailingSystem& system, std::unique_ptr<platform::ISystemFile> file, std::string path)
      : System(system), File(std::move(file)), Path(std::move(path)) {}
  int32_t Read(void* buffer, int32_t count) override {
    // An injected failure skips the real read, so the file position stays where it was.
    return System.Meets(TCall::Read, Path) ? -1 : File->Read(buffer, count);
  }
  int32_t Write(const void* buffer, int32_t count) override {
    return System.Meets(TCall::Write, Path) ? -1 : File->Write(buffer, count);
  }
  int64_t Seek(int64_t offset, platform::SeekOrigin origin) override {
    return System.Meets(TCall::Seek, Path) ? -1 : File->Seek(offset, origin);
  }
  bool Close() override {
    // The real file is closed even when the close is to fail. File->Close() has to stand first in
    // the && below: after !fails it would be skipped and the file left open.
    const bool fails = System.Meets(TCall::Close, Path);
    return File->Close() && !fails;
  }

 private:
  FailingSystem& System;
  std::unique_ptr<platform::ISystemFile> File;
  std::string Path;
};

// Counts only the reads of a body; the questions about its state pass through without a number.
class CountedBody : public platform::IHttpBody {
 public:
  CountedBody(FailingSystem& system, std::unique_ptr<platform::IHttpBody> body, std::string url)
      : System(system), Body(std::move(body)), Url(std::move(url)) {}
  bool IsOpen() const override { return Body->IsOpen(); }
  uint32_t Read(void* buffer, uint32_t count) override {
    // 0 bytes looks like the end of the body, so the reader sees a download that stops short.
    return System.Meets(TCall::FetchRead, Url) ? 0 : Body->Read(buffer, count);
  }
  int64_t Start() const override { return Body->Start(); }
  int64_t FileSize() const override { return Body->FileSize(); }

 private:
  FailingSystem& System;
  std::unique_ptr<platform::IHttpBody> Body;
  std::string Url;
};

// A URL that no server answers: what a fetch that cannot be opened opens.
constexpr char kNowhere[] = "http://127.0.0.1:1/";

}  // namespace

const char* CallName(TCall kind) {
  // Looked up by the value of TCall, so the order must be that of the enumeration. A kind added
  // there without a name here leaves a null pointer at the end.
  static constexpr const char* kNames[kCallKinds] = {
      "open",        "read",           "write",      "seek",        "close",        "digest",
      "exists",      "create folders", "copy",       "move",        "replace",      "remove",
      "delete tree", "fetch",          "fetch read", "run program", "run elevated", "list"};
  return kNames[static_cast<size_t>(kind)];
}

FailingSystem::FailingSystem() : ForwardingSystem(platform::RealSystem()) {}

// Back to a fresh system between tests. Last stays as it is: it belongs to each thread, and the
// thread's next counted call overwrites it.
void FailingSystem::Reset() {
  const std::lock_guard hold(Lock);
  Counted = {};
  All = 0;
  FailAt = 0;
  FailKind.reset();
  FailedCallKind.reset();
  FailedCallPath.clear();
  Scripts.clear();
  WindowsDir.clear();
  DeniedFolder.clear();
  Elevate = nullptr;
}

// Keeps WindowsDir, DeniedFolder and Elevate, so a test sets them once and then walks n over many
// runs.
void FailingSystem::FailCall(long n, std::optional<TCall> kind) {
  const std::lock_guard hold(Lock);
  Counted = {};
  All = 0;
  FailAt = n;
  FailKind = kind;
  FailedCallKind.reset();
  FailedCallPath.clear();
  Scripts.clear();
}

// Called before the real work, once per counted call. After FailCall(2, TCall::Read), the calls
// Open, Read, Write, Read get the numbers 0, 1, 0, 2, and the second Read fails.
bool FailingSystem::Meets(TCall kind, const std::string& what) {
  const std::lock_guard hold(Lock);
  const long seen = ++Counted[static_cast<size_t>(kind)];
  ++All;
  // A call of another kind gets 0, which can never match, as FailAt must be above 0 to count.
  const long number = FailKind ? (*FailKind == kind ? seen : 0) : All;
  // Equality, not "at least": the count moves on, so one call fails and a retry of it reaches the
  // real system.
  const bool fails = FailAt > 0 && number == FailAt;
  if (fails) {
    FailedCallKind = kind;
    FailedCallPath = what;
  }
  // Set on success too, or an earlier injected failure would still answer for a later real one.
  Last = fails ? TLast::Injected : TLast::Real;
  return fails;
}

std::string FailingSystem::Failed() const {
  const std::lock_guard hold(Lock);
  return FailedCallKind ? std::string(CallName(*FailedCallKind)) + " of " + FailedCallPath : "";
}

std::string FailingSystem::FailedPath() const {
  const std::lock_guard hold(Lock);
  return FailedCallPath;
}

std::optional<TCall> FailingSystem::FailedKind() const {
  const std::lock_guard hold(Lock);
  return FailedCallKind;
}

// Returns a copy, since helper threads may go on counting.
std::array<long, kCallKinds> FailingSystem::Counts() const {
  const std::lock_guard hold(Lock);
  return Counted;
}

long FailingSystem::Calls() const {
  const std::lock_guard hold(Lock);
  return All;
}

std::vector<std::string> FailingSystem::StartedScripts() const {
  const std::lock_guard hold(Lock);
  return Scripts;
}

void FailingSystem::ForgetScripts() {
  const std::lock_guard hold(Lock);
  Scripts.clear();
}

std::unique_ptr<platform::ISystemFile> FailingSystem::Open(const std::string& path,
                                                           platform::FileMode mode) {
  // Counted before the folder is checked, so a refused open has its number as well.
  if (Meets(TCall::Open, path)) return nullptr;
  // Opening for reading stays possible under the denied folder; rfind from position 0 tests only
  // how the path begins.
  if (mode != platform::FileMode::OpenReadDenyWrite && !DeniedFolder.empty() &&
      Slashed(path).rfind(Slashed(DeniedFolder), 0) == 0) {
    // Replaces the Real that Meets has just stored, so that the caller learns of missing rights.
    Last = TLast::Denied;
    return nullptr;
  }
  std::unique_ptr<platform::ISystemFile> file = Inner.Open(path, mode);
  // Last is still Real here, so the reason comes from the real system.
  if (!file) return nullptr;
  return std::make_unique<CountedFile>(*this, std::move(file), path);
}

bool FailingSystem::VisitFile(const std::string& path, size_t viewBytes,
                              const platform::ViewVisitor& visit) {
  return !Meets(TCall::Digest, path) && Inner.VisitFile(path, viewBytes, visit);
}

bool FailingSystem::FileExists(const std::string& path) {
  return !Meets(TCall::Exists, path) && Inner.FileExists(path);
}

bool FailingSystem::FolderExists(const std::string& path) {
  return !Meets(TCall::Exists, path) && Inner.FolderExists(path);
}

bool FailingSystem::CreateFolders(const std::string& path) {
  return !Meets(TCall::CreateFolders, path) && Inner.CreateFolders(path);
}

bool FailingSystem::CopyFileOver(const std::string& from, const std::string& to) {
  // Copy, move and replace are reported under their target, not their source.
  return !Meets(TCall::Copy, to) && Inner.CopyFileOver(from, to);
}

bool FailingSystem::MoveFileOver(const std::string& from, const std::string& to) {
  return !Meets(TCall::Move, to) && Inner.MoveFileOver(from, to);
}

bool FailingSystem::ReplaceKeepingSecurity(const std::string& from, const std::string& to) {
  return !Meets(TCall::Replace, to) && Inner.ReplaceKeepingSecurity(from, to);
}

bool FailingSystem::RemoveFile(const std::string& path) {
  return !Meets(TCall::Remove, path) && Inner.RemoveFile(path);
}

void FailingSystem::DeleteFolderTree(const std::string& path) {
  // There is no result to give: on an injected failure the tree simply stays.
  if (!Meets(TCall::DeleteTree, path)) Inner.DeleteFolderTree(path);
}

bool FailingSystem::ListFiles(const std::string& folder, std::vector<platform::ListedFile>& files) {
  // Emptied first, so an injected failure leaves no entries of an earlier listing.
  files.clear();
  return !Meets(TCall::List, folder) && Inner.ListFiles(folder, files);
}

std::unique_ptr<platform::IHttpBody> FailingSystem::Fetch(const std::string& url, int64_t from) {
  const bool fails = Meets(TCall::Fetch, url);
  // A failing fetch still returns a body, one opened on an address where nobody answers. The
  // wrapper keeps the URL asked for, so that reports name that one.
  return std::make_unique<CountedBody>(*this, Inner.Fetch(fails ? kNowhere : url, from), url);
}

bool FailingSystem::RunProgram(const std::string& path) {
  if (Meets(TCall::RunProgram, path)) return false;
  // Locked only after Meets has returned: it takes the same mutex, which is not recursive.
  const std::lock_guard hold(Lock);
  Scripts.push_back(path);
  return true;
}

int FailingSystem::RunElevated(const std::string& program, const std::string& arguments) {
  if (Meets(TCall::RunElevated, program)) return -1;
  // Runs without the lock, so Elevate may itself call this system.
  return Elevate ? Elevate(program, arguments) : -1;
}

// An injected failure counts as an ordinary one, never as a refusal for lack of rights.
bool FailingSystem::LastErrorIsAccessDenied() {
  if (Last == TLast::Real) return Inner.LastErrorIsAccessDenied();
  return Last == TLast::Denied;
}

bool FailingSystem::WindowsFolder(std::string& folder) {
  // The real Windows folder is never given out, which keeps a test away from the machine's own
  // hosts file.
  if (WindowsDir.empty()) return false;
  folder = WindowsDir;
  return true;
}

FailingSystem& TestSystem() {
  // A pointer, so that no destructor runs at exit; the language makes its first initialization
  // thread-safe.
  static FailingSystem* const system = new FailingSystem;
  return *system;
}
