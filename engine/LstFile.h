#pragma once

#include <string>

#include "util/StringList.h"
#include "util/TextFile.h"

// Reader of the update list "files.lst". Every read opens the file afresh and reads it from
// its beginning, so reads are independent of each other and of the order of the sections.
class TListFile {
 public:
  explicit TListFile(const std::string& path) : Text(path) {}
  TListFile(platform::ISystem& system, const std::string& path) : Text(system, path) {}

  // The non-empty trimmed lines of the first section named name, in file order; the single line
  // "FAIL" when there is no such section or it has no content.
  TStringList ReadSection(const std::string& name);
  // The value (last field) of the section's first line whose key (first field) equals key;
  // empty when the section or the key is missing.
  std::string ReadValue(const std::string& section, const std::string& key);

 private:
  bool OpenSection(const std::string& name);
  bool ReadSectionLine(const std::string& name, std::string& line);

  TTextFile Text;
};
