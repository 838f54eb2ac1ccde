#include "platform/system.h"

#include "platform/elevation.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/process.h"

namespace platform {

namespace {

class RealFile : public ISystemFile {
 public:
  explicit RealFile(File file) : Handle(std::move(file)) {}
  int32_t Read(void* buffer, int32_t count) override { return Handle.Read(buffer, count); }
  int32_t Write(const void* buffer, int32_t count) override { return Handle.Write(buffer, count); }
  int64_t Seek(int64_t offset, SeekOrigin origin) override { return Handle.Seek(offset, origin); }
  bool Close() override { return Handle.Close(); }

 private:
  File Handle;
};

class RealBody : public IHttpBody {
 public:
  explicit RealBody(const std::string& url) : Request(url) {}
  bool IsOpen() const override { return Request.IsOpen(); }
  uint32_t Read(void* buffer, uint32_t count) override { return Request.Read(buffer, count); }

 private:
  HttpGet Request;
};

class Real : public ISystem {
 public:
  std::unique_ptr<ISystemFile> Open(const std::string& path, FileMode mode) override {
    File file(path, mode);
    if (!file.IsOpen()) return nullptr;
    return std::make_unique<RealFile>(std::move(file));
  }
  bool VisitFile(const std::string& path, size_t viewBytes, const ViewVisitor& visit) override {
    return VisitMappedFile(path, viewBytes, visit);
  }
  bool FileExists(const std::string& path) override { return platform::FileExists(path); }
  bool FolderExists(const std::string& path) override { return platform::FolderExists(path); }
  bool CreateFolders(const std::string& path) override { return platform::CreateFolders(path); }
  bool CopyFileOver(const std::string& from, const std::string& to) override {
    return platform::CopyFileOver(from, to);
  }
  bool MoveFileOver(const std::string& from, const std::string& to) override {
    return platform::MoveFileOver(from, to);
  }
  bool ReplaceKeepingSecurity(const std::string& from, const std::string& to) override {
    return platform::ReplaceKeepingSecurity(from, to);
  }
  bool RemoveFile(const std::string& path) override { return platform::RemoveFile(path); }
  void DeleteFolderTree(const std::string& path) override { platform::DeleteFolderTree(path); }
  std::unique_ptr<IHttpBody> Fetch(const std::string& url) override {
    return std::make_unique<RealBody>(url);
  }
  bool RunProgram(const std::string& path) override { return StartProgramInItsFolder(path); }
  int RunElevated(const std::string& program, const std::string& arguments) override {
    return platform::RunElevated(program, arguments);
  }
  bool LastErrorIsAccessDenied() override { return platform::LastErrorIsAccessDenied(); }
  bool WindowsFolder(std::string& folder) override { return platform::WindowsFolder(folder); }
  std::string CurrentFolder() override { return platform::CurrentFolder(); }
  std::string ProgramPath() override { return platform::ProgramPath(); }
};

}  // namespace

ISystem& RealSystem() {
  static Real* const system = new Real;  // never destroyed: readers of bodies may outlive main
  return *system;
}

}  // namespace platform
