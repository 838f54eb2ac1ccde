#include "tools/publish/build/BuildReport.h"

#include <cstdio>

#include "tools/publish/common/Json.h"

namespace {

// In MiB, or in KiB below one MiB, where deltas often are.
std::string Amount(uint64_t bytes) {
  const bool small = bytes < (1 << 20);
  char text[32];
  std::snprintf(text, sizeof text, small ? "%.1f KiB" : "%.1f MiB",
                static_cast<double>(bytes) / (small ? 1024.0 : 1024.0 * 1024.0));
  return text;
}

// The line on deltas, when there are any: how many, their bytes, and what they save a player one
// release behind. A dry run makes none, so it can tell only how many it would try.
std::string DeltasLine(const PublishSummary& summary) {
  if (summary.Deltas == 0) return "";
  if (summary.DryRun)
    return "deltas: " + std::to_string(summary.Deltas) +
           " to make or reuse, each listed only if it is smaller than half its file's package\n";
  return "deltas: " + std::to_string(summary.Deltas) + " listed (" + Amount(summary.DeltaBytes) +
         "), " + std::to_string(summary.DeltasMade) +
         " made afresh; a player one release behind downloads " + Amount(summary.BehindWithDeltas) +
         " instead of " + Amount(summary.BehindPackages) + "\n";
}

// The deltas' figures for --json; what a dry run cannot know is null.
JsonValue DeltasJson(const PublishSummary& summary) {
  auto known = [&](uint64_t value) { return summary.DryRun ? JsonValue() : JsonValue(value); };
  return {{"count", summary.Deltas},
          {"made", known(summary.DeltasMade)},
          {"bytes", known(summary.DeltaBytes)},
          {"removed", known(summary.DeltasRemoved)}};
}

}  // namespace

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
    return changes + DeltasLine(summary) + "dry run: revision " + revision + " would have " +
           files + "; nothing was written\n";
  return changes + "revision " + revision + ": " + files + ", " + std::to_string(summary.Removed) +
         " packages removed\n" + DeltasLine(summary);
}

// The same with --json, as one JSON object for scripts.
std::string BuildReportJson(const PublishSummary& summary, unsigned codePage) {
  return JsonText(
             {{"dryRun", summary.DryRun},
              {"unchanged", summary.Unchanged},
              {"files", summary.Files},
              {"packed", summary.Packed},
              {"removed", summary.Removed},
              {"warnings", summary.Warnings},
              {"changes", ChangesJson(summary.Changes, codePage)},
              {"deltas", DeltasJson(summary)},
              {"oneReleaseBehind", summary.DryRun || summary.Unchanged
                                       ? JsonValue()
                                       : JsonValue({{"packages", summary.BehindPackages},
                                                    {"withDeltas", summary.BehindWithDeltas}})}}) +
         "\n";
}
