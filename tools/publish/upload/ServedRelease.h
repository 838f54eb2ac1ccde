#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A package that a served folder's list names.
struct ServedPackage {
  std::string
      Local;  // its path below the folder as the file functions take it, "/" between folders
  std::string Remote;  // the same path in UTF-8, as rclone and the remote name it
  uint64_t Size = 0;
};

// What a served folder holds for the launchers, checked to be whole.
struct ServedRelease {
  int32_t Revision = 0;
  std::vector<ServedPackage> Packages;  // every one its list names, the self entry's included
  std::vector<ServedPackage> Deltas;    // every one its [deltas] names
  std::string ListPackage;              // the bytes of files.lst.bz2
  bool Signed = false;                  // files.lst.bz2.minisig is there
};

// Reads the list of the served folder and checks that every package and delta it names is there, a
// file of the listed size and none of the history store beside the folder (through a link to it).
// Raises ERefused naming every problem, so that a broken folder is never uploaded, and EInOutError
// when the folder cannot be read.
ServedRelease ReadServedRelease(const std::string& folder, unsigned codePage);
