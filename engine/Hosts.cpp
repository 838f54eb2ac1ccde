#include "engine/Hosts.h"

#include "engine/HostsFile.h"
#include "util/Exceptions.h"

void ApplyHosts(TRunContext& run, const TStringList& entries) {
  if (entries[0] == "FAIL") return;
  std::string path;
  if (!HostsFilePath(run.System, path)) return;
  const std::string content = MergeHosts(ReadHostsLines(run.System, path), entries);
  if (content.empty()) return;
  auto applying = [&run] { run.Report.Status("Applying changes to Hosts"); };
  try {
    WriteHostsFile(run.System, path, content, applying);
  } catch (const EAccessDenied&) {
    // A player without administrator rights: the merge alone runs again with them, when the
    // player agrees.
    applying();
    if (!MergeHostsElevated(run.System, entries))
      throw EAccessDenied("The hosts file \"" + path +
                          "\" needs administrator rights, and the merge with them did not happen");
  }
  run.Report.Status("Hosts file chamged");
}
