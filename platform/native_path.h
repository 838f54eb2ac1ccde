#pragma once

#include <algorithm>
#include <string>

namespace platform {

// The engine writes Windows paths ("system\dm.exe"); here a "\" separates folders as "/" does.
inline std::string NativePath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace platform
