#include "tools/publish/ReleaseNames.h"

#include <algorithm>
#include <map>

#include "engine/Paths.h"
#include "platform/codepage.h"
#include "tools/publish/WindowsCase.h"

namespace {

std::vector<std::string> Split(const std::string& path, char separator) {
  std::vector<std::string> segments;
  size_t start = 0;
  for (size_t end; (end = path.find(separator, start)) != std::string::npos; start = end + 1)
    segments.push_back(path.substr(start, end - start));
  segments.push_back(path.substr(start));
  return segments;
}

std::string Quoted(char c) {
  const char quote = c == '"' ? '\'' : '"';
  return {quote, c, quote};
}

// Whether Windows on the player's machine takes the name for a device. It decides on the name in
// Unicode, whatever code page the list holds it in (COM¹ is A9h F6h in code page 949), and every
// character of a device name is in Windows-1252, where IsDeviceName reads it.
bool IsDeviceNameForWindows(const std::string& segment) {
  std::string western;
  return platform::ToCodePage(segment.substr(0, segment.find('.')), 1252, western) &&
         IsDeviceName(western);
}

// Why the launcher would mishandle the name before any conversion; empty when it would not.
std::string ProblemOfText(const std::string& path) {
  if (path.find('|') != std::string::npos)
    return "the name holds \"|\", which separates the list's fields";
  if (std::any_of(path.begin(), path.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return "the name holds a control character";
  if (path.find('\\') != std::string::npos)
    return "the name holds \"\\\", which Windows reads as a folder separator";
  if (const size_t at = path.find_first_of("?*<>\""); at != std::string::npos)
    return "the name holds " + Quoted(path[at]) + ", which Windows does not allow in a file name";
  if (const size_t at = path.find_first_of("#%"); at != std::string::npos)
    return "the name holds " + Quoted(path[at]) +
           ", which would make the package's URL name another file";
  if (path[0] == ' ')
    return "the name begins with a space, which the launcher strips from the list";
  return {};
}

}  // namespace

std::string ListName(const std::string& path, unsigned codePage, std::string& problem) {
  problem = ProblemOfText(path);
  if (!problem.empty()) return {};
  std::string name;
  for (const std::string& segment : Split(path, '/')) {
    std::string encoded;
    if (!platform::ToCodePage(segment, codePage, encoded)) {
      problem = "the name cannot be written in code page " + std::to_string(codePage);
      return {};
    }
    // In a double-byte code page the second byte of a character can be "\" (5Ch); the launcher
    // would cut the name there.
    if (encoded.find_first_of("\\/") != std::string::npos) {
      problem = "in code page " + std::to_string(codePage) +
                " a character of the name has \"\\\" as its second byte, which the launcher "
                "reads as a folder separator";
      return {};
    }
    if (!IsPlainRelativePath(encoded) || IsDeviceNameForWindows(segment)) {
      problem = "\"" + segment +
                "\" is no plain name for Windows (a device name such as CON or lpt1.txt, an "
                "ending dot or space, or a \":\")";
      return {};
    }
    name += (name.empty() ? "" : "\\") + encoded;
  }
  return name;
}

std::vector<std::string> CaseClashes(const std::vector<std::string>& paths) {
  // Every file and every folder above one, by its name as Windows compares it.
  std::map<std::u16string, std::vector<std::string>> spellings;
  for (const std::string& path : paths) {
    for (size_t end = path.find('/');; end = path.find('/', end + 1)) {
      const std::string prefix = path.substr(0, end);
      auto& names = spellings[WindowsCaseKey(prefix)];
      if (std::find(names.begin(), names.end(), prefix) == names.end()) names.push_back(prefix);
      if (end == std::string::npos) break;
    }
  }
  std::vector<std::string> problems;
  for (const auto& [key, names] : spellings) {
    if (names.size() < 2) continue;
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    problems.push_back(text + ": one name for Windows, which does not tell upper from lower case");
  }
  return problems;
}

std::string LauncherFileClash(const std::string& path, bool backups) {
  static const std::u16string list = WindowsCaseKey("files.lst"),
                              listPackage = WindowsCaseKey("files.lst.bz2"),
                              script = WindowsCaseKey("Update.bat"),
                              backup = WindowsCaseKey("backup");
  const std::u16string top = WindowsCaseKey(Split(path, '/')[0]);
  if (top == list || top == listPackage) return "the name is the update list's own";
  if (top == script) return "the name is the launcher's own for the script that replaces it";
  if (backups && top == backup)
    return "the launchers keep backups of replaced files in \"backup\" (--backups), which they "
           "empty on every update";
  return {};
}
