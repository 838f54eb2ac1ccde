#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ReleaseFile {
  std::string Path;  // below the release folder, "/" between segments, as file functions take it
  uint64_t Size = 0;
};

// The files below the folder root, in byte order of their paths. Symbolic links that stay inside
// the release are followed. Raises ERefused for links that lead outside or nowhere, for what is
// neither a file nor a folder and for an empty release; EInOutError when a folder cannot be read.
std::vector<ReleaseFile> ScanRelease(const std::string& root);

// Whether path is folder or lies below it; both are canonical.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder);
