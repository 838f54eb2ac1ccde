/*
 * Starts programs with administrator rights and waits for them, recognises refusals for lack of
 * rights, and replaces a file while keeping the old one's security.
 */
#include <windows.h>

#include <shellapi.h>  // after windows.h

#include "platform/elevation.h"

namespace platform {

std::string ProgramPath() {
  char buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  // A length of MAX_PATH means the path was cut, so it gives an empty string, as failure does.
  return std::string(buffer, length < MAX_PATH ? length : 0);
}

int RunElevated(const std::string& program, const std::string& arguments) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // SEE_MASK_NOCLOSEPROCESS supplies the process handle that is waited on and closed below.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = "runas";
  info.lpFile = program.c_str();
  info.lpParameters = arguments.c_str();
  info.nShow = SW_HIDE;
  if (!ShellExecuteExA(&info) || !info.hProcess) return -1;
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  return static_cast<int>(code);
}

bool LastErrorIsAccessDenied() {
  const DWORD error = GetLastError();
  return error == ERROR_ACCESS_DENIED || error == ERROR_PRIVILEGE_NOT_HELD;
}

bool ReplaceKeepingSecurity(const std::string& from, const std::string& to) {
  // The file being replaced comes first, the reverse of this function's own order.
  return ReplaceFileA(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                      nullptr) != FALSE;
}

}  // namespace platform
