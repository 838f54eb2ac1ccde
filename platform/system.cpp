/*
 * Implements the ISystem interface by passing each call on to the platform's own functions, so
 * that callers can work against the interface alone. Files and HTTP bodies come back as objects
 * that own their handle or request. Most of the logic here concerns resumed downloads: a request
 * asks for the file from an offset, and the reply's status and headers decide which offset the
 * body really starts at and how large the whole file is.
 */
#include "platform/system.h"

#include <cinttypes>
#include <cstdio>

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

// The header that asks for the file from offset from on; none for the whole file.
std::vector<std::string> RangeFrom(int64_t from) {
  // An offset of 100 gives "Range: bytes=100-", open at the end, so it asks for everything from
  // byte 100 on.
  if (from <= 0) return {};
  return {"Range: bytes=" + std::to_string(from) + "-"};
}

// The first offset and the file's size that a Content-Range value ("bytes 100-999/1000") gives;
// false when it gives no such numbers (a size of "*" is unknown).
bool ParseContentRange(const std::string& range, int64_t& first, int64_t& total) {
  int64_t last = -1;
  // For "bytes 100-999/1000" all three numbers convert. With "*" as the size only two do, and the
  // value is refused. Offsets count from 0, so the last one must be below the total: 999 fits in
  // 1000, 1000 would not.
  return std::sscanf(range.c_str(), "bytes %" SCNd64 "-%" SCNd64 "/%" SCNd64, &first, &last,
                     &total) == 3 &&
         first >= 0 && last >= first && total > last;
}

// A number of bytes in a Content-Length value; -1 when it is none.
int64_t ParseLength(const std::string& text) {
  int64_t length = -1;
  char after = 0;
  // The %c is there to catch anything after the number: "1000" converts one item and is accepted,
  // while "1000, 1000", as Header() joins a repeated header, converts two and gives -1. Empty text
  // converts none and gives -1 too.
  return std::sscanf(text.c_str(), "%" SCNd64 "%c", &length, &after) == 1 && length >= 0 ? length
                                                                                         : -1;
}

// A download whose Start() tells where its bytes belong in the file. It is -1 when the reply was
// neither the whole file nor the part asked for, and FileSize() is -1 when the size is unknown.
class RealBody : public IHttpBody {
 public:
  RealBody(const std::string& url, int64_t from) : Request(url, RangeFrom(from)) {
    const int status = Request.Status();
    int64_t first = -1;
    int64_t total = -1;
    // A server may ignore the Range header and send the whole file with 200. The body then starts
    // at 0 whatever offset was asked for, so a caller that resumes must go by Start(), not by its
    // own offset.
    if (status == 200) {
      Offset = 0;
      Length = ParseLength(Request.Header("Content-Length"));
    } else if (status == 206 && from > 0 &&
               ParseContentRange(Request.Header("Content-Range"), first, total) && first == from) {
      Offset = from;
      Length = total;
    }
  }
  bool IsOpen() const override { return Request.IsOpen(); }
  uint32_t Read(void* buffer, uint32_t count) override { return Request.Read(buffer, count); }
  int64_t Start() const override { return Offset; }
  int64_t FileSize() const override { return Length; }

 private:
  HttpGet Request;
  int64_t Offset = -1;
  int64_t Length = -1;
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
  // The platform:: prefix matters here and below: without it the name would find this member
  // function, which would call itself without end.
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
  bool ListFiles(const std::string& folder, std::vector<ListedFile>& files) override {
    return platform::ListFiles(folder, files);
  }
  std::unique_ptr<IHttpBody> Fetch(const std::string& url, int64_t from) override {
    // A request that could not be opened still yields a body, whose IsOpen() is false; Open()
    // above returns null instead.
    return std::make_unique<RealBody>(url, from);
  }
  // True means only that the program's folder could be made current, not that the program started.
  // The change of folder stays, so relative paths used afterwards resolve from there.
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
  // Created on the first call; the language guarantees that threads arriving together wait for one
  // initialisation and share its result.
  static Real* const system = new Real;  // never destroyed: readers of bodies may outlive main
  return *system;
}

}  // namespace platform
