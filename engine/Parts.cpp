#include "engine/Parts.h"

#include <vector>

std::string PackagePartName(const std::string& digest, int64_t size) {
  return digest + "-" + std::to_string(size) + ".bz2";
}

std::string DeltaPartName(const std::string& newDigest, const std::string& baseDigest) {
  return newDigest + "-" + baseDigest + ".gpd";
}

// A folder that cannot be made shows when the part is written.
std::string TParts::Path(const std::string& name) {
  List();
  if (!Made) Made = System.CreateFolders(Folder);
  return Folder + name;
}

int64_t TParts::Size(const std::string& name) {
  List();
  const auto part = Sizes.find(name);
  return part == Sizes.end() ? 0 : part->second;
}

// A part that cannot be removed stays listed: the next run tries again.
void TParts::KeepOnly(const std::set<std::string>& kept) {
  List();
  for (auto part = Sizes.begin(); part != Sizes.end();)
    if (!kept.contains(part->first) && System.RemoveFile(Folder + part->first))
      part = Sizes.erase(part);
    else
      ++part;
}

void TParts::RemoveWhenEmpty() {
  List();
  if (!Made || !Sizes.empty()) return;
  // Named without the "\" at its end, which the shell's delete does not take.
  System.DeleteFolderTree(Folder.substr(0, Folder.size() - 1));
  Made = false;
}

// One listing a run, whatever the number of files: a folder that cannot be listed holds no parts
// this run resumes, and those there are written afresh.
void TParts::List() {
  if (Listed) return;
  Listed = true;
  std::vector<platform::ListedFile> files;
  Made = System.ListFiles(Folder, files);
  for (const platform::ListedFile& file : files) Sizes[file.Name] = file.Size;
}
