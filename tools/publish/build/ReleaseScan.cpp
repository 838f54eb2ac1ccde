/*
 * Turns a release folder into a sorted list of its files, or refuses it with the problems found.
 * ScanRelease resolves the root and starts ReleaseWalk there; Walk reads a folder and hands its
 * entries to Visit, which records a file or a problem, or calls Walk again for a subfolder.
 * Problems are gathered over the whole walk and raised together, while a read error ends it at
 * once.
 */
#include "tools/publish/build/ReleaseScan.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/codepage.h"
#include "platform/files.h"
#include "tools/publish/common/PublishErrors.h"

namespace fs = std::filesystem;

namespace {

std::string Text(const fs::path& path) {
  std::string text;
  platform::PathToText(path, text);
  return text;
}

class ReleaseWalk {
 public:
  explicit ReleaseWalk(const fs::path& root) : Root(root) {}

  void Walk(const fs::path& folder, const std::string& relative) {
    std::error_code error;
    Chain.push_back(fs::canonical(folder, error));
    fs::directory_iterator entries(folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      std::string name;
      const bool named = platform::PathToText(entries->path().filename(), name);
      const std::string path = relative.empty() ? name : relative + "/" + name;
      if (!named) {
        Problems.push_back(path + ": the name cannot be written in this system's code page");
        continue;
      }
      Visit(entries->path(), path);
    }
    // The loop also stops on an error, so this tells a failed read from the end of the folder.
    if (error)
      throw EInOutError("Cannot read the folder \"" + Text(folder) + "\": " + error.message());
    Chain.pop_back();
  }

  std::vector<ReleaseFile> Files;
  std::vector<std::string> Problems;

 private:
  void Visit(const fs::path& path, const std::string& relative) {
    std::error_code error;
    fs::path target = path;
    if (platform::IsLinkOrReparsePoint(path)) {
      // The standard library of the Windows build sees no link: where one leads is unknown.
      if (!fs::is_symlink(fs::symlink_status(path, error))) {
        Problems.push_back(relative +
                           ": a link or junction, which the tool cannot follow on Windows");
        return;
      }
      target = fs::canonical(path, error);
      if (error) {
        Problems.push_back(relative + ": a symbolic link that leads nowhere");
        return;
      }
      // Both paths are canonical, so a link that leads through further links is judged by its
      // final target.
      if (!IsInside(target, Root)) {
        Problems.push_back(relative + ": a symbolic link to \"" + Text(target) +
                           "\", outside the release");
        return;
      }
    }
    const fs::file_status status = fs::status(target, error);
    if (fs::is_directory(status)) {
      // Chain holds just the folders still open, so two links to one folder are both walked and
      // only a loop is refused: inside a/b, a link to a finds a in the chain and would otherwise
      // recurse without end.
      if (std::find(Chain.begin(), Chain.end(), target) != Chain.end()) {
        Problems.push_back(relative + ": a symbolic link to a folder that holds it");
        return;
      }
      Walk(path, relative);
    } else if (fs::is_regular_file(status)) {
      const uintmax_t size = fs::file_size(target, error);
      if (error) throw EInOutError("Cannot read \"" + Text(path) + "\": " + error.message());
      Files.push_back({relative, size});
    } else {
      Problems.push_back(relative + ": neither a file nor a folder");
    }
  }

  fs::path Root;
  std::vector<fs::path> Chain;  // the folders being walked, outermost first
};

}  // namespace

// Compares whole path components, not characters: /rel2/x is not inside /rel, because "rel2"
// differs from "rel" before the folder's components run out.
bool IsInside(const fs::path& path, const fs::path& folder) {
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first ==
         folder.end();
}

std::vector<ReleaseFile> ScanRelease(const std::string& root) {
  std::error_code error;
  const fs::path rootPath = fs::canonical(platform::TextToPath(root), error);
  if (error || !fs::is_directory(rootPath))
    throw EInOutError("RELEASE_DIR \"" + root + "\" is no folder");
  ReleaseWalk walk(rootPath);
  walk.Walk(rootPath, "");
  if (walk.Problems.empty() && walk.Files.empty())
    walk.Problems.push_back(root + ": the release holds no file");
  if (!walk.Problems.empty()) throw ERefused(walk.Problems);
  // Directory iteration has no specified order, so sorting makes the result repeatable; "a-b"
  // comes before "a/b", since "-" (2Dh) is below "/" (2Fh).
  std::sort(walk.Files.begin(), walk.Files.end(),
            [](const ReleaseFile& a, const ReleaseFile& b) { return a.Path < b.Path; });
  return walk.Files;
}
