/*
 * Finds a program's folder from its path and starts the program with that folder current.
 */
#include "platform/process.h"

namespace platform {

std::string FolderOfProgram(const std::string& path) {
  // "C:\Games\dm.exe" gives "C:\Games\". With no separator, npos + 1 wraps to 0 and the folder is
  // empty.
  return path.substr(0, path.find_last_of("\\:") + 1);
}

bool StartProgramInItsFolder(const std::string& path) {
  if (!SetCurrentFolder(FolderOfProgram(path))) return false;
  StartProgram(path);
  return true;
}

}  // namespace platform
