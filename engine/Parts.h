#pragma once

#include <cstdint>
#include <string>

#include "platform/system.h"

// The name of the part of a package, listed with its file's digest and its own size.
std::string PackagePartName(const std::string& digest, int64_t size);
// The name of the part of the delta from the content of baseDigest to that of newDigest.
std::string DeltaPartName(const std::string& newDigest, const std::string& baseDigest);

// The folder at the top of the installation that holds the files being downloaded, each named by
// its content, so that what a cut download left is resumed only for the same content.
class TParts {
 public:
  // The folder at folder (ending in "\"), reached through system.
  TParts(platform::ISystem& system, std::string folder)
      : System(system), Folder(std::move(folder)) {}

  // The path of the part of that name; the folder is made on the first call.
  std::string Path(const std::string& name);

 private:
  platform::ISystem& System;
  std::string Folder;
  bool Made = false;
};
