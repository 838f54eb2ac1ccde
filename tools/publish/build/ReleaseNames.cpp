#include "tools/publish/build/ReleaseNames.h"

#include <algorithm>
#include <map>

#include "engine/Paths.h"
#include "engine/WindowsCase.h"
#include "platform/codepage.h"
#include "tools/publish/common/PublishErrors.h"

namespace {

std::vector<std::string> Split(const std::string& path, char separator) {
  std::vector<std::string> segments;
  size_t start = 0;
  for (size_t end; (end = path.find(separator, start)) != std::string::npos; start = end + 1)
    segments.push_back(path.substr(start, end - start));
  segments.push_back(path.substr(start));
  return segments;
}

// Whether Windows on the player's machine takes the name for a device. It decides on the name in
// Unicode, whatever code page the list holds it in (COM¹ is A9h F6h in code page 949), and every
// character of a device name is in Windows-1252, where IsDeviceName reads it.
bool IsDeviceNameForWindows(const std::string& segment) {
  std::string western;
  return platform::ToCodePage(segment.substr(0, segment.find('.')), 1252, western) &&
         IsDeviceName(western);
}

}  // namespace

std::string ListName(const std::string& path, unsigned codePage, std::string& problem) {
  // Here "\" is a character of the name; the launcher reads it as a separator.
  if (path.find('\\') != std::string::npos) {
    problem = "the name holds \"\\\", which Windows reads as a folder separator";
    return {};
  }
  problem = PathProblem(path);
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
    // The launcher reads the bytes of a device name as Windows-1252.
    if (IsDeviceName(encoded) || IsDeviceNameForWindows(segment)) {
      problem = NoPlainNameProblem(segment);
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

std::string LauncherFileClash(const std::string& path, const std::string& self, bool backups) {
  TOwnFiles own;
  // The launcher's file itself is listed apart, in the self section.
  if (!self.empty() && path != self) own.Programs.push_back(self);
  own.Backups = backups;
  return OwnFileClash(path, own);
}

std::vector<std::string> NamesToPublish(const std::vector<ReleaseFile>& files,
                                        const BuildOptions& options) {
  std::vector<std::string> names, problems, paths;
  // By their names as Windows compares them.
  std::map<std::u16string, std::string> filesByName, foldersByName;
  for (const ReleaseFile& file : files) {
    std::string problem;
    names.push_back(ListName(file.Path, options.CodePage, problem));
    if (problem.empty()) problem = LauncherFileClash(file.Path, options.Self, options.Backups);
    if (!problem.empty()) problems.push_back(file.Path + ": " + problem);
    paths.push_back(file.Path);
    filesByName.emplace(WindowsCaseKey(file.Path), file.Path);
    for (size_t end = file.Path.find('/'); end != std::string::npos;
         end = file.Path.find('/', end + 1))
      foldersByName.emplace(WindowsCaseKey(file.Path.substr(0, end)), file.Path.substr(0, end));
  }
  // The launcher downloads a file's package beside it, under the name with ".bz2" appended.
  for (const std::string& path : paths) {
    const std::u16string package = WindowsCaseKey(path + ".bz2");
    if (const auto file = filesByName.find(package); file != filesByName.end())
      problems.push_back(path + ": its package would take the name of the file " + file->second);
    if (const auto folder = foldersByName.find(package); folder != foldersByName.end())
      problems.push_back(path + ": its package would take the name of the folder " +
                         folder->second);
  }
  for (const std::string& clash : CaseClashes(paths)) problems.push_back(clash);
  if (!options.Self.empty()) {
    if (!IsPlainFileName(options.Self))
      problems.push_back("--self " + options.Self +
                         ": no plain file name (blanks, punctuation such as & ; , = or a device "
                         "name cannot go into the launcher's update script)");
    else if (std::find(paths.begin(), paths.end(), options.Self) == paths.end())
      problems.push_back("--self " + options.Self + ": no such file at the top of RELEASE_DIR");
  }
  if (!problems.empty()) throw ERefused(problems);
  return names;
}
