/*
 * Implements platform::ISystem by delegation: a call goes with its arguments unchanged to Inner,
 * and the answer comes back as it is. The class keeps no state besides that reference. A derived
 * class overrides the calls it wants to change and does the real work through Inner.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"

// A system that hands every call to another one: the base of the tests' systems, which change a
// few calls and leave the rest to the real system.
class ForwardingSystem : public platform::ISystem {
 public:
  // Does not own the inner system, which must outlive this object.
  explicit ForwardingSystem(platform::ISystem& inner) : Inner(inner) {}

  // The file comes straight from the inner system, so its reads and writes bypass this class. A
  // derived class that wants to see them has to wrap the file, as FailingSystem does; the same
  // holds for the body from Fetch.
  std::unique_ptr<platform::ISystemFile> Open(const std::string& path,
                                              platform::FileMode mode) override {
    return Inner.Open(path, mode);
  }
  bool VisitFile(const std::string& path, size_t viewBytes,
                 const platform::ViewVisitor& visit) override {
    return Inner.VisitFile(path, viewBytes, visit);
  }
  bool FileExists(const std::string& path) override { return Inner.FileExists(path); }
  bool FolderExists(const std::string& path) override { return Inner.FolderExists(path); }
  bool CreateFolders(const std::string& path) override { return Inner.CreateFolders(path); }
  bool CopyFileOver(const std::string& from, const std::string& to) override {
    return Inner.CopyFileOver(from, to);
  }
  bool MoveFileOver(const std::string& from, const std::string& to) override {
    return Inner.MoveFileOver(from, to);
  }
  bool ReplaceKeepingSecurity(const std::string& from, const std::string& to) override {
    return Inner.ReplaceKeepingSecurity(from, to);
  }
  bool RemoveFile(const std::string& path) override { return Inner.RemoveFile(path); }
  void DeleteFolderTree(const std::string& path) override { Inner.DeleteFolderTree(path); }
  bool ListFiles(const std::string& folder, std::vector<platform::ListedFile>& files) override {
    return Inner.ListFiles(folder, files);
  }
  std::unique_ptr<platform::IHttpBody> Fetch(const std::string& url, int64_t from) override {
    return Inner.Fetch(url, from);
  }
  bool RunProgram(const std::string& path) override { return Inner.RunProgram(path); }
  int RunElevated(const std::string& program, const std::string& arguments) override {
    return Inner.RunElevated(program, arguments);
  }
  // Speaks for failures of the inner system only. A derived class that fails calls by itself has
  // to override this too, as Inner knows nothing of them.
  bool LastErrorIsAccessDenied() override { return Inner.LastErrorIsAccessDenied(); }
  bool WindowsFolder(std::string& folder) override { return Inner.WindowsFolder(folder); }
  // FailingSystem leaves this and ProgramPath alone, so they are neither counted nor made to fail.
  std::string CurrentFolder() override { return Inner.CurrentFolder(); }
  std::string ProgramPath() override { return Inner.ProgramPath(); }

 protected:
  // Overrides call through this reference; calling their own method instead would recurse without
  // end.
  platform::ISystem& Inner;
};
