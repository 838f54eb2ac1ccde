#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A file found in a folder: its name there and its size in bytes.
struct ListedFile {
  std::string Name;
  int64_t Size = 0;
};

// The files directly in the folder (no subfolders, nor what is inside them), in no order. False
// when the folder cannot be read (none there).
bool ListFiles(const std::string& folder, std::vector<ListedFile>& files);

}  // namespace platform
