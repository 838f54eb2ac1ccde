#include "engine/LstFile.h"

#include "util/Misc.h"

// Opens the file and reads up to the line that opens the section; false when there is none.
bool TListFile::OpenSection(const std::string& name) {
  Text.Reset();
  const std::string tag = "[" + name + "]";
  std::string line;
  while (Text.ReadLine(line)) {
    if (Trim(line) == tag) return true;
  }
  return false;
}

// The next non-empty trimmed line of the open section; false at its closing tag or the end of
// the file.
bool TListFile::ReadSectionLine(const std::string& name, std::string& line) {
  const std::string closing = "[/" + name + "]";
  while (Text.ReadLine(line)) {
    line = Trim(line);
    if (line == closing) return false;
    if (!line.empty()) return true;
  }
  return false;
}

TStringList TListFile::ReadSection(const std::string& name) {
  TStringList result;
  if (OpenSection(name)) {
    for (std::string line; ReadSectionLine(name, line);) result.Add(line);
  }
  if (result.Count() == 0) result.Add("FAIL");
  return result;
}

std::string TListFile::ReadValue(const std::string& section, const std::string& key) {
  if (!OpenSection(section)) return {};
  for (std::string line; ReadSectionLine(section, line);) {
    const TStringList fields = SplitFields(line, "|");
    // A line of "|" only has no fields: its key lookup raises the list index error.
    if (fields[fields.Count() - 1] == key) return fields[0];
  }
  return {};
}
