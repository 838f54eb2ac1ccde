#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native_path.h"
#include "platform/process.h"

extern char** environ;

namespace platform {

bool SetCurrentFolder(const std::string& folder) { return chdir(NativePath(folder).c_str()) == 0; }

// Started from a child that ends at once, the program is adopted and reaped by init (or the nearest
// subreaper): the caller neither waits for it nor is left with a zombie when it ends.
void StartProgram(const std::string& path) {
  std::string program = NativePath(path);
  char* argv[] = {program.data(), nullptr};
  const pid_t child = fork();
  if (child == 0) {
    // Only async-signal-safe calls here: the caller may have other threads.
    if (fork() == 0) execve(program.c_str(), argv, environ);
    _exit(0);
  }
  if (child > 0)
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) continue;
}

// There is no Windows folder here.
bool WindowsFolder(std::string&) { return false; }

}  // namespace platform
