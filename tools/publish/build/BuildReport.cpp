#include "tools/publish/build/BuildReport.h"

#include "tools/publish/common/Json.h"

// What a publish prints on standard output when it ends: the changes, then the figures, names in
// UTF-8 read from the list's code page.
std::string BuildReport(const PublishSummary& summary, unsigned codePage) {
  const std::string revision = std::to_string(summary.Revision);
  if (summary.Unchanged)
    return "nothing changed: revision " + revision +
           " stays published (--rev N publishes it anew)\n";
  const std::string changes = ChangesText(summary.Changes, codePage);
  const std::string files = std::to_string(summary.Files) + " files, " +
                            std::to_string(summary.Packed) + " packed afresh";
  if (summary.DryRun)
    return changes + "dry run: revision " + revision + " would have " + files +
           "; nothing was written\n";
  return changes + "revision " + revision + ": " + files + ", " + std::to_string(summary.Removed) +
         " packages removed\n";
}

// The same with --json, as one JSON object for scripts.
std::string BuildReportJson(const PublishSummary& summary, unsigned codePage) {
  return JsonText({{"dryRun", summary.DryRun},
                   {"unchanged", summary.Unchanged},
                   {"files", summary.Files},
                   {"packed", summary.Packed},
                   {"removed", summary.Removed},
                   {"warnings", summary.Warnings},
                   {"changes", ChangesJson(summary.Changes, codePage)}}) +
         "\n";
}
