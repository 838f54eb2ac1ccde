#include "engine/GetFilesThr.h"
#include "engine/HostsFile.h"
#include "util/Exceptions.h"

void GFilesThread::ApplyHosts(const TStringList& entries) {
  if (entries[0] == "FAIL") return;
  std::string path;
  if (!HostsFilePath(path)) return;
  const std::string content = MergeHosts(ReadHostsLines(path), entries);
  if (content.empty()) return;
  auto applying = [this] {
    StatusText = "Applying changes to Hosts";
    Synchronize(&GFilesThread::ShowStatus);
  };
  try {
    WriteHosts(path, content, applying);
  } catch (const EAccessDenied&) {
    // A player without administrator rights: the merge alone runs again with them, when the
    // player agrees.
    if (!MergeHostsElevated) throw;
    applying();
    if (!MergeHostsElevated(entries))
      throw EInOutError("The hosts file \"" + path +
                        "\" needs administrator rights, and the merge with them did not happen");
  }
  StatusText = "Hosts file chamged";
  Synchronize(&GFilesThread::ShowStatus);
}
