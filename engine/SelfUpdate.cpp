#include "engine/GetFilesThr.h"
#include "engine/Paths.h"
#include "engine/md5.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/files.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

void GFilesThread::CheckSelfUpdate(const std::string& entry) {
  if (entry.empty()) return;
  const TStringList fields = SplitFields(entry, "|");
  const std::string& name = fields[2];
  const std::string& digest = fields[1];
  if (!IsPlainFileName(name) || !IsPlainRelativePath(name) || !OwnFileClash(name, {}).empty()) {
    StatusText = "Update Failed";
    Synchronize(&GFilesThread::ShowStatus);
    return;
  }
  const std::string current = BaseDir + name;
  if (DigestToHex(FileDigest(current)) == digest) return;
  const int32_t size = StrToInt(fields[0]);
  const TFetched fetched = FetchPackage(
      name, size, current + ".bz2", [] {},
      [&] {
        try {
          if (DigestToHex(ExtractPackage(current + ".bz2", current + ".New")) == digest)
            return true;
        } catch (const std::exception&) {
        }
        if (platform::FileExists(current + ".New")) platform::RemoveFile(current + ".New");
        return false;
      });
  if (fetched == TFetched::Nowhere) return;
  if (fetched == TFetched::Installed) {
    try {
      WriteUpdateScript(name);
      StartUpdateScript(BaseDir + "Update.bat");
      return;
    } catch (const std::exception&) {
    }
  }
  StatusText = "Update Failed";
  Synchronize(&GFilesThread::ShowStatus);
  if (platform::FileExists(current + ".New")) platform::RemoveFile(current + ".New");
}

void GFilesThread::WriteUpdateScript(const std::string& name) {
  const std::string folder = platform::CurrentFolder();
  const std::string path = folder + "\\Update.bat";
  std::string script = "@echo off\r\ntaskkill /IM " + name + " /F\r\nping 127.0.0.1 -n 3 > nul\r\n";
  // The script runs in the folder: names relative to it hold none of the folder's characters
  // that the command processor reads otherwise (it reads the OEM code page and strips "%").
  if (platform::FileExists(folder + "\\" + name + ".New")) {
    script += "del \"files.lst\"\r\n";
    script += "del \"" + name + "\"\r\n";
    script += "rename " + name + ".New " + name + "\r\n";
  }
  script += "start " + name + "\r\n";
  script += "del \"" + path.substr(path.find_last_of('\\') + 1) + "\"\r\n";
  platform::File file(path, platform::FileMode::CreateExclusive);
  if (!file.IsOpen() ||
      file.Write(script.data(), static_cast<int32_t>(script.size())) !=
          static_cast<int32_t>(script.size()) ||
      !file.Close())
    throw EInOutError("Cannot write \"" + path + "\": " + platform::LastErrorMessage());
}
