/*
 * Walks a folder tree and adds a problem for each file that the expected set lacks, with a hint at
 * its origin taken from the name's ending. FindUnlisted calls itself for subfolders and extends
 * the relative path, which is both looked up in the set and shown.
 */
#include "tools/publish/verify/UnlistedFiles.h"

#include <algorithm>
#include <system_error>

#include "platform/codepage.h"
#include "util/Exceptions.h"

namespace {

// What a folder's file that the list does not name is, by its name.
std::string UnlistedText(const std::string& path) {
  if (path.ends_with(".publish-tmp"))
    return "not named by the list: a temporary file of a publish that stopped part-way (or is "
           "running now)";
  if (path.ends_with(".publish-old"))
    return "not named by the list: a replaced package that a publish kept to put back, left "
           "when it stopped part-way (or is running now)";
  if (path.ends_with(".bz2"))
    return "not named by the list: a stray package (or one kept by --keep-old)";
  return "not named by the list";
}

}  // namespace

// Every file below the folder that is not expected (paths with "/"), folders left out.
void FindUnlisted(const std::filesystem::path& folder, const std::string& relative,
                  const std::set<std::string>& expected, std::vector<std::string>& problems) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  std::vector<std::pair<std::string, fs::path>> found;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::string name;
    platform::PathToText(entries->path().filename(), name);
    found.emplace_back(relative.empty() ? name : relative + "/" + name, entries->path());
  }
  // Reached after a failed open as well as a failed step, since both end the loop.
  if (error) {
    std::string text;
    platform::PathToText(folder, text);
    throw EInOutError("Cannot read the folder \"" + text + "\": " + error.message());
  }
  // Directory order is unspecified; sorting makes the report repeatable.
  std::sort(found.begin(), found.end());
  for (const auto& [path, native] : found) {
    // symlink_status does not follow links: a link to a folder counts as a file, so a link back up
    // the tree cannot cause endless recursion.
    if (fs::is_directory(fs::symlink_status(native, error)))
      FindUnlisted(native, path, expected, problems);
    else if (!expected.count(path))
      problems.push_back(path + ": " + UnlistedText(path));
  }
}
