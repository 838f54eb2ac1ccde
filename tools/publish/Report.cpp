/*
 * Words the outcome of a publish and of a verification from a finished summary, which it neither
 * changes nor prints. Each outcome has a text form and a JSON form, and each result ends in a
 * newline. The list of changes comes from ChangesText and ChangesJson, which are handed the list's
 * code page.
 */
#include "tools/publish/Report.h"

#include "tools/publish/Json.h"
#include "tools/publish/ListChanges.h"

std::string BuildReport(const PublishSummary& summary, unsigned codePage) {
  const std::string revision = std::to_string(summary.Revision);
  // Tested before DryRun, so a dry run that finds nothing to do gives this line too, without
  // changes or figures.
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

std::string BuildReportJson(const PublishSummary& summary, unsigned codePage) {
  // The keys are the same whatever the outcome, so a script tells the cases apart by dryRun and
  // unchanged. Counts go in as bare digits and thus become JSON numbers.
  return JsonObject({{"dryRun", JsonBool(summary.DryRun)},
                     {"unchanged", JsonBool(summary.Unchanged)},
                     {"files", std::to_string(summary.Files)},
                     {"packed", std::to_string(summary.Packed)},
                     {"removed", std::to_string(summary.Removed)},
                     {"warnings", JsonStrings(summary.Warnings)},
                     {"changes", ChangesJson(summary.Changes, codePage)}}) +
         "\n";
}

std::string VerifyReport(const VerifySummary& summary) {
  std::string report;
  if (summary.Signature)
    report = "files.lst.bz2: signature good, key ID " + summary.Signature->KeyId + ", revision " +
             std::to_string(summary.Signature->Revision) + "\n";
  // The text gives only the number of problems and leaves out the unlisted files; the JSON form
  // carries both lists in full.
  return report + std::to_string(summary.Packages) + " packages checked, " +
         std::to_string(summary.Problems.size()) + " problems\n";
}

std::string VerifyReportJson(const VerifySummary& summary) {
  // Without a signature the key stays and its value is null, so scripts need not test whether it
  // exists.
  const std::string signature =
      summary.Signature ? JsonObject({{"keyId", JsonString(summary.Signature->KeyId)},
                                      {"revision", std::to_string(summary.Signature->Revision)}})
                        : "null";
  return JsonObject({{"packages", std::to_string(summary.Packages)},
                     {"problems", JsonStrings(summary.Problems)},
                     {"unlisted", JsonStrings(summary.Unlisted)},
                     {"signature", signature}}) +
         "\n";
}
