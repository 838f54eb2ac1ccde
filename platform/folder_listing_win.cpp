/*
 * Lists a folder's files with their sizes from a single wildcard search, skipping subfolders.
 */
#include <windows.h>

#include "platform/folder_listing.h"

namespace platform {

// One FindFirstFile/FindNextFile walk: the sizes come with the names, with no call per file.
bool ListFiles(const std::string& folder, std::vector<ListedFile>& files) {
  files.clear();
  WIN32_FIND_DATAA found;
  const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  const HANDLE search = FindFirstFileA((folder + (separated ? "*" : "\\*")).c_str(), &found);
  // The root of an empty drive has not even a "." entry, so nothing found there still means a
  // readable folder; a missing folder gives a different error.
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    // In a do loop, continue goes on to the condition, so the next entry is still fetched.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    files.push_back(
        {found.cFileName, static_cast<int64_t>((static_cast<uint64_t>(found.nFileSizeHigh) << 32) |
                                               found.nFileSizeLow)});
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return true;
}

}  // namespace platform
