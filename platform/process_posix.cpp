#include <spawn.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/native_path.h"
#include "platform/process.h"

extern char** environ;

namespace platform {

bool SetCurrentFolder(const std::string& folder) { return chdir(NativePath(folder).c_str()) == 0; }

void StartProgram(const std::string& path) {
  std::string program = NativePath(path);
  char* argv[] = {program.data(), nullptr};
  pid_t child;
  posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
}

bool WindowsFolder(std::string& folder) {
  const char* value = std::getenv("GLINTPOST_WINDOWS_DIR");
  if (!value) return false;
  folder = value;
  return true;
}

}  // namespace platform
