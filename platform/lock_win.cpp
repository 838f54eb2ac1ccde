/*
 * Holds a lock between processes by keeping one file handle open from constructor to destructor,
 * with the holder's process id written in the file. A process that is refused opens the file a
 * second time, only to read that id.
 */
#include <windows.h>

#include "platform/error.h"
#include "platform/lock.h"

namespace platform {

namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string ReadNote(const std::string& path) {
  // The holder has the file open for writing, so this open must share writes or it would be
  // refused as well.
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "";
  char buffer[256];
  DWORD got = 0;
  const bool read = ReadFile(h, buffer, sizeof buffer, &got, nullptr);
  CloseHandle(h);
  return read ? std::string(buffer, got) : std::string();
}

}  // namespace

// The file open for writing without sharing writes is the lock: Windows closes it when the
// process ends.
FileLock::FileLock(const std::string& path) : Path(path) {
  const std::string note = std::to_string(GetCurrentProcessId());
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Elsewhere = GetLastError() == ERROR_SHARING_VIOLATION;
    Other = Elsewhere ? ReadNote(path) : LastErrorMessage();
    return;
  }
  DWORD written = 0;
  // OPEN_ALWAYS keeps what an earlier holder left. Cut to nothing first, an old "12345" cannot
  // show through a new "678" as "67845".
  if (SetEndOfFile(h))
    WriteFile(h, note.data(), static_cast<DWORD>(note.size()), &written, nullptr);
  Handle = reinterpret_cast<std::intptr_t>(h);
  Held = true;
}

FileLock::~FileLock() {
  if (!Held) return;
  // The handle does not share deletion, so the file can be deleted only once it is closed. If
  // another process takes the lock in between, its own handle makes the deletion fail and its file
  // stays.
  CloseHandle(AsHandle(Handle));
  DeleteFileA(Path.c_str());
}

}  // namespace platform
