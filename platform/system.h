#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/file_mapping.h"
#include "platform/folder_listing.h"

namespace platform {

// A file opened through a system. On failure the calls return -1, Close false.
class ISystemFile {
 public:
  virtual ~ISystemFile() = default;
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual bool Close() = 0;
};

// The body of a URL fetched through a system, as HttpGet reads it.
class IHttpBody {
 public:
  virtual ~IHttpBody() = default;
  virtual bool IsOpen() const = 0;
  // Up to count bytes; 0 at the end, also when the body broke off.
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  // Where in the file the body starts: 0 for the whole file (status 200), the offset asked for
  // the rest of it (206 with a Content-Range from there); -1 for any other answer (an error
  // page), and when the URL could not be opened.
  virtual int64_t Start() const = 0;
  // The size of the whole file as the answer gives it (Content-Length of a 200, the size in a
  // 206's Content-Range); -1 when it gives none, or Start() is -1.
  virtual int64_t FileSize() const = 0;
};

// What an update run asks of the system: files, folders, the update hosts, the update script and
// administrator rights. The engine reaches the system through this alone; RealSystem() is the
// system itself, and the tests put one of their own in its place. Every call may come from any
// thread. The calls fail as the platform's calls of the same names do.
class ISystem {
 public:
  virtual ~ISystem() = default;

  // Null when the file cannot be opened (the reason is left for LastErrorMessage()).
  virtual std::unique_ptr<ISystemFile> Open(const std::string& path, FileMode mode) = 0;
  // VisitMappedFile.
  virtual bool VisitFile(const std::string& path, size_t viewBytes, const ViewVisitor& visit) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  virtual bool CreateFolders(const std::string& path) = 0;
  virtual bool CopyFileOver(const std::string& from, const std::string& to) = 0;
  virtual bool MoveFileOver(const std::string& from, const std::string& to) = 0;
  virtual bool ReplaceKeepingSecurity(const std::string& from, const std::string& to) = 0;
  virtual bool RemoveFile(const std::string& path) = 0;
  virtual void DeleteFolderTree(const std::string& path) = 0;
  // ListFiles.
  virtual bool ListFiles(const std::string& folder, std::vector<ListedFile>& files) = 0;
  // An HTTP GET of url (HttpGet); from > 0 asks for the file from that offset on (a Range).
  virtual std::unique_ptr<IHttpBody> Fetch(const std::string& url, int64_t from) = 0;
  // Makes the folder of the program at path current and starts the program there; false when the
  // folder cannot be made current. What fails to start is not reported.
  virtual bool RunProgram(const std::string& path) = 0;
  virtual int RunElevated(const std::string& program, const std::string& arguments) = 0;
  // Whether the last failed call on this thread was refused for lack of rights.
  virtual bool LastErrorIsAccessDenied() = 0;
  virtual bool WindowsFolder(std::string& folder) = 0;
  virtual std::string CurrentFolder() = 0;
  virtual std::string ProgramPath() = 0;
};

// The system itself: the platform's calls. It lives as long as the process.
ISystem& RealSystem();

}  // namespace platform
