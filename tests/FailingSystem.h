#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/ForwardingSystem.h"

// The kinds of system calls that a run makes, as the tests' system counts them.
enum class TCall {
  Open,
  Read,
  Write,
  Seek,
  Close,
  Digest,  // a file read whole (VisitFile)
  Exists,  // FileExists and FolderExists
  CreateFolders,
  Copy,
  Move,
  Replace,
  Remove,
  DeleteTree,
  Fetch,
  FetchRead,
  RunProgram,
  RunElevated,
  List,  // ListFiles
};
constexpr size_t kCallKinds = static_cast<size_t>(TCall::List) + 1;
const char* CallName(TCall kind);

// The tests' system: the real one, with the test's Windows folder, the update scripts recorded
// instead of started, administrator rights as the test grants them, and every call counted. It can
// fail the Nth call, of all or of one kind, the way the real call fails: an open fails, a read
// gives -1 (a body breaks off), a write -1, a close, copy, move, replace, remove, folder creation,
// script start or elevation reports failure, an existence test says no, a file read whole reads
// nothing, a folder cannot be listed. Calls come from the run's helper threads as well: it is
// thread-safe.
class FailingSystem : public ForwardingSystem {
 public:
  FailingSystem();

  // Forgets the counts, the failure asked for, the scripts, the rights and the Windows folder.
  void Reset();
  // Fails the nth call from now on (counted from 1), of all calls or of the kind given; none when
  // n is 0. Forgets the counts, the failure and the scripts so far.
  void FailCall(long n, std::optional<TCall> kind = std::nullopt);
  // The failure asked for did happen: what call it was ("Remove of C:\x"); empty when not.
  std::string Failed() const;
  // The path (or URL) of the failed call; empty when none failed.
  std::string FailedPath() const;
  std::optional<TCall> FailedKind() const;
  std::array<long, kCallKinds> Counts() const;
  long Calls() const;
  std::vector<std::string> StartedScripts() const;
  void ForgetScripts();

  // The Windows folder this system names; none when empty.
  std::string WindowsDir;
  // Files created (or emptied) under this folder are refused for lack of rights; none when empty.
  std::string DeniedFolder;
  // Runs a program with administrator rights; the player declines (-1) when empty.
  std::function<int(const std::string& program, const std::string& arguments)> Elevate;

  std::unique_ptr<platform::ISystemFile> Open(const std::string& path,
                                              platform::FileMode mode) override;
  bool VisitFile(const std::string& path, size_t viewBytes,
                 const platform::ViewVisitor& visit) override;
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  bool CreateFolders(const std::string& path) override;
  bool CopyFileOver(const std::string& from, const std::string& to) override;
  bool MoveFileOver(const std::string& from, const std::string& to) override;
  bool ReplaceKeepingSecurity(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& path) override;
  void DeleteFolderTree(const std::string& path) override;
  bool ListFiles(const std::string& folder, std::vector<platform::ListedFile>& files) override;
  std::unique_ptr<platform::IHttpBody> Fetch(const std::string& url, int64_t from) override;
  bool RunProgram(const std::string& path) override;
  int RunElevated(const std::string& program, const std::string& arguments) override;
  bool LastErrorIsAccessDenied() override;
  bool WindowsFolder(std::string& folder) override;

  // Counts a call of kind on what; true when it is the one to fail.
  bool Meets(TCall kind, const std::string& what);

 private:
  mutable std::mutex Lock;
  std::array<long, kCallKinds> Counted{};
  long All = 0;
  long FailAt = 0;  // of the calls of FailKind, or of all: 0 for none
  std::optional<TCall> FailKind;
  std::optional<TCall> FailedCallKind;
  std::string FailedCallPath;
  std::vector<std::string> Scripts;
};

// The tests' system of this process. It is never destroyed: the readers of bodies that a run left
// reading may call it after their test has ended.
FailingSystem& TestSystem();
