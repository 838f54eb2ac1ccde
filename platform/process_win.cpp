#include <windows.h>

#include "platform/process.h"

namespace platform {

bool SetCurrentFolder(const std::string& folder) {
  return SetCurrentDirectoryA(folder.c_str()) != FALSE;
}

void StartProgram(const std::string& path) {
  // Quoted: unquoted, a path with a blank would first start whatever "C:\Program" names.
  const std::string commandLine = "\"" + path + "\"";
  WinExec(commandLine.c_str(), SW_RESTORE);
}

bool WindowsFolder(std::string& folder) {
  char buffer[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  folder.assign(buffer, length);
  return true;
}

}  // namespace platform
