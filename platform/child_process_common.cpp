/*
 * Tries a program name against the PATH folders in order and gives the first candidate that is a
 * program file, or an empty string.
 */
#include <cstdlib>

#include "platform/child_process.h"
#include "platform/path_search.h"

namespace platform {

std::string FindOnPath(const std::string& name) {
  const char* variable = std::getenv("PATH");
  const std::string folders = variable ? variable : "";
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(PathListSeparator(), start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = ProgramInPathEntry(folders.substr(start, end - start), name);
    // After the last entry this passes folders.size(), which ends the loop: for "/a:/b" it becomes
    // 6.
    start = end + 1;
    if (!candidate.empty() && IsProgramFile(candidate)) return candidate;
  }
  return "";
}

}  // namespace platform
