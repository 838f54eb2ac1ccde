#include "engine/Verification.h"

#include <string>
#include <vector>

#include "engine/DigestAhead.h"
#include "engine/Paths.h"
#include "engine/md5.h"
#include "util/Misc.h"

namespace {

// The launcher's own files, which no listed path may take: the program's name as it runs and as
// the list's self entry gives it.
TOwnFiles OwnFilesOf(const TRunContext& run) {
  TOwnFiles own;
  const std::string program = run.System.ProgramPath();
  own.Programs.push_back(program.substr(program.find_last_of("\\/") + 1));
  const TStringList self = SplitFields(run.SelfEntry, "|");
  if (run.SelfEntry != "FAIL" && self.Count() > 2) own.Programs.push_back(self[2]);
  own.Backups = run.Settings.BackupFlag == 1;
  return own;
}

bool IsInstallablePath(const std::string& path, const TOwnFiles& own) {
  return IsPlainRelativePath(path) && OwnFileClash(path, own).empty();
}

// The full path of every entry CheckFiles may digest, empty for the others; a line that is cut
// short is left to the pass, which fails on it when it gets there.
std::vector<std::string> FilesToDigest(const TRunContext& run, const TStringList& section,
                                       const TOwnFiles& own) {
  std::vector<std::string> paths(static_cast<size_t>(section.Count()));
  for (int i = 0; i < section.Count(); ++i) {
    const TStringList fields = SplitFields(section[i], "|");
    if (fields.Count() > 2 && IsInstallablePath(fields[2], own))
      paths[static_cast<size_t>(i)] = run.BaseDir + fields[2];
  }
  return paths;
}

}  // namespace

void CheckFiles(TRunContext& run, const TStringList& section, TStringList& pending) {
  if (section.Count() == 0 || section[0] == "FAIL") return;
  run.Report.Status("Checking files");
  run.Report.GaugeMax(1, section.Count() - 1);
  const TOwnFiles own = OwnFilesOf(run);
  platform::ISystem& system = run.System;
  TDigestAhead digests(FilesToDigest(run, section, own),
                       [&system](const std::string& path) { return FileDigest(system, path); });
  for (int i = 0; i < section.Count(); ++i) {
    run.Report.TotalProgress(i);
    const TStringList fields = SplitFields(section[i], "|");
    const std::string& path = fields[2];
    run.Report.Status("Checking " + path);
    if (!IsInstallablePath(path, own)) continue;
    const std::string full = run.BaseDir + path;
    if (!system.FileExists(full)) {
      pending.Add(section[i]);
      StrToInt(fields[0]);  // a size that is no number ends the run here
      continue;
    }
    const TMD5Digest installed = digests.Take(static_cast<size_t>(i));
    if (DigestToHex(installed) != fields[1]) {
      pending.Add(section[i]);
      StrToInt(fields[0]);
      run.InstalledDigests.insert_or_assign(path, installed);
    }
  }
  run.Report.TotalProgress(0);
  run.Report.Status("");
}
