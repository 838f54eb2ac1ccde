/*
 * Replaces the running launcher when its file's digest differs from the listed one.
 * CheckSelfUpdate takes size, digest and name from the entry, has the package unpacked beside the
 * launcher as name.New, and runs the script that WriteUpdateScript makes. Only that script ends
 * the old launcher and touches its file, so a failure before it starts leaves the installed one in
 * place.
 */
#include "engine/SelfUpdate.h"

#include <memory>

#include "engine/Download.h"
#include "engine/Extraction.h"
#include "engine/ListNames.h"
#include "engine/Parts.h"
#include "engine/Paths.h"
#include "engine/md5.h"
#include "platform/error.h"
#include "platform/file_io.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

void CheckSelfUpdate(TRunContext& run, const std::string& entry) {
  if (entry.empty()) return;
  platform::ISystem& system = run.System;
  const TStringList fields = SplitFields(entry, "|");
  const std::string& name = fields[2];
  const std::string& digest = fields[1];
  // The name goes into a path, a URL and the script's commands, so it is checked before its first
  // use.
  if (!IsPlainFileName(name) || !IsPlainRelativePath(name) || !OwnFileClash(name, {}).empty()) {
    run.Report.Status("Update Failed");
    return;
  }
  const std::string current = run.BaseDir + name;
  // A missing launcher file digests as empty content.
  if (DigestToHex(FileDigest(system, current)) == digest) return;
  const int32_t size = StrToInt(fields[0]);
  const TFetched fetched = FetchServed(
      run, name + ".bz2", size, PackagePartName(digest, size), [] {},
      [&](const std::string& package) {
        // An extraction that raises is handled like a wrong digest: the unpacked file is removed
        // and the package refused.
        try {
          if (DigestToHex(ExtractPackage(run, package, current + ".New")) == digest) return true;
        } catch (const std::exception&) {
        }
        if (system.FileExists(current + ".New")) system.RemoveFile(current + ".New");
        return false;
      });
  if (fetched == TFetched::Nowhere) return;
  if (fetched == TFetched::Installed) {
    const std::string script = run.BaseDir + "Update.bat";
    try {
      WriteUpdateScript(system, name);
      if (!system.RunProgram(script))
        throw EInOutError("Cannot make \"" + run.BaseDir + "\" the current folder");
      return;
    } catch (const std::exception&) {
      // A script cut short, or one that never started, would stay for nobody to remove.
      if (system.FileExists(script)) system.RemoveFile(script);
    }
  }
  run.Report.Status("Update Failed");
  if (system.FileExists(current + ".New")) system.RemoveFile(current + ".New");
}

void WriteUpdateScript(platform::ISystem& system, const std::string& name) {
  const std::string folder = system.CurrentFolder();
  const std::string path = folder + "\\Update.bat";
  // The three pings take about two seconds, time for the ended program to let go of its file
  // before the deletion.
  std::string script = "@echo off\r\ntaskkill /IM " + name + " /F\r\nping 127.0.0.1 -n 3 > nul\r\n";
  // The script runs in the folder: names relative to it hold none of the folder's characters
  // that the command processor reads otherwise (it reads the OEM code page and strips "%").
  if (system.FileExists(folder + "\\" + name + ".New")) {
    script += std::string("del \"") + kListName + "\"\r\n";
    script += "del \"" + name + "\"\r\n";
    // The old file has to be deleted by now, as rename does not replace an existing one.
    script += "rename " + name + ".New " + name + "\r\n";
  }
  script += "start " + name + "\r\n";
  // Last, because the command processor reads the script from this file while it runs.
  script += "del \"" + path.substr(path.find_last_of('\\') + 1) + "\"\r\n";
  const std::unique_ptr<platform::ISystemFile> file =
      system.Open(path, platform::FileMode::CreateExclusive);
  if (!file) platform::RaiseLastError("Cannot write", path);
  platform::WriteAll(*file, path, script.data(), script.size());
  // The script must be closed before the caller starts it.
  if (!file->Close()) platform::RaiseLastError("Cannot write", path);
}
