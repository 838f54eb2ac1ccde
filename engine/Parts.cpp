#include "engine/Parts.h"

std::string PackagePartName(const std::string& digest, int64_t size) {
  return digest + "-" + std::to_string(size) + ".bz2";
}

std::string DeltaPartName(const std::string& newDigest, const std::string& baseDigest) {
  return newDigest + "-" + baseDigest + ".gpd";
}

// A folder that cannot be made shows when the part is written.
std::string TParts::Path(const std::string& name) {
  if (!Made) Made = System.FolderExists(Folder) || System.CreateFolders(Folder);
  return Folder + name;
}
