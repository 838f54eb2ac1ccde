/*
 * Lists a folder's regular files with their sizes, asking for the size of each name as readdir
 * yields it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/folder_listing.h"
#include "platform/native_path.h"

namespace platform {

bool ListFiles(const std::string& folder, std::vector<ListedFile>& files) {
  files.clear();
  DIR* const listing = opendir(NativePath(folder).c_str());
  if (!listing) return false;
  while (const dirent* entry = readdir(listing)) {
    struct stat info;
    // Links are not followed and so are skipped as not regular, as is a file that has vanished
    // since readdir named it.
    if (fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
      continue;
    files.push_back({entry->d_name, static_cast<int64_t>(info.st_size)});
  }
  closedir(listing);
  return true;
}

}  // namespace platform
