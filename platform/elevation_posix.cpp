#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include <climits>

#include "platform/elevation.h"
#include "platform/native_path.h"

namespace platform {

std::string ProgramPath() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  return std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

// Nothing here asks for rights: the tests hand the run an elevation of their own.
int RunElevated(const std::string&, const std::string&) { return -1; }

bool LastErrorIsAccessDenied() { return errno == EACCES || errno == EPERM || errno == EROFS; }

// A rename keeps the new file's own permissions; natively nothing else is kept.
bool ReplaceKeepingSecurity(const std::string& from, const std::string& to) {
  return rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

}  // namespace platform
