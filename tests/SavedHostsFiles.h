#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/process.h"
#include "tests/TestFiles.h"

// The hosts files of the Windows folder (natively the one the test run names), saved and removed
// while it lives and put back afterwards, however the test ends.
class SavedHostsFiles {
 public:
  SavedHostsFiles() {
    std::string windows;
    // Without it (a run outside ctest) the folder would be made at the filesystem's root.
    if (!platform::WindowsFolder(windows))
      throw std::runtime_error("GLINTPOST_WINDOWS_DIR is not set");
    Etc = windows + "/system32/drivers/etc/";
    std::filesystem::create_directories(Etc);
    for (const char* name : kNames) {
      if (std::filesystem::exists(Etc + name)) Saved[name] = ReadFileBytes(Etc + name);
      std::filesystem::remove(Etc + name);
    }
  }
  ~SavedHostsFiles() {
    for (const char* name : kNames) {
      std::filesystem::remove(Etc + name);
      if (Saved.count(name)) WriteFileBytes(Etc + name, Saved[name]);
    }
  }
  SavedHostsFiles(const SavedHostsFiles&) = delete;
  SavedHostsFiles& operator=(const SavedHostsFiles&) = delete;

  // The folder of the hosts files, ending in "/".
  std::string Etc;

 private:
  static constexpr const char* kNames[] = {"hosts", "hosts.msn"};
  std::map<std::string, std::string> Saved;
};
