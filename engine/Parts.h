#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "platform/system.h"

// The name of the part of a package, listed with its file's digest and its own size.
std::string PackagePartName(const std::string& digest, int64_t size);
// The name of the part of the delta from the content of baseDigest to that of newDigest.
std::string DeltaPartName(const std::string& newDigest, const std::string& baseDigest);

// The folder at the top of the installation that holds the files being downloaded, each named by
// its content, so that what a cut download left is resumed only for the same content. A run
// lists the folder once and keeps track of the parts from there; the calls are made on the
// install pass's thread.
class TParts {
 public:
  // The folder at folder (ending in "\"), reached through system.
  TParts(platform::ISystem& system, std::string folder)
      : System(system), Folder(std::move(folder)) {}

  // The path of the part of that name; the folder is made on the first call.
  std::string Path(const std::string& name);
  // The bytes that the part of that name holds; 0 when there is none.
  int64_t Size(const std::string& name);
  // The part of that name now holds size bytes.
  void Record(const std::string& name, int64_t size) { Sizes[name] = size; }
  // The part of that name is gone.
  void Gone(const std::string& name) { Sizes.erase(name); }
  // Removes every part whose name is not in kept.
  void KeepOnly(const std::set<std::string>& kept);
  // Removes the folder when it holds no part: an empty folder would only clutter the game's.
  void RemoveWhenEmpty();

 private:
  void List();

  platform::ISystem& System;
  std::string Folder;
  bool Listed = false;
  bool Made = false;                     // the folder is known to be there
  std::map<std::string, int64_t> Sizes;  // of the files in the folder
};
