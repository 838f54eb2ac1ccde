/*
 * Turns a finished verification's counts and lists into what the user sees: lines of text, one
 * JSON object, and a short warning. Each function reads only the summary given to it and shares no
 * state with the others, so they can be called in any order. The text and the warning give counts,
 * while the problems and unlisted files are spelled out only in the JSON.
 */
#include "tools/publish/verify/VerifyReport.h"

#include <algorithm>

#include "engine/ListNames.h"

// What a verification prints on standard output when it ends.
std::string VerifyReport(const VerifySummary& summary) {
  std::string report;
  // Without a good signature this line is left out and the report starts with the package count.
  if (summary.Signature)
    report = std::string(kListPackage) + ": signature good, key ID " + summary.Signature->KeyId +
             ", revision " + std::to_string(summary.Signature->Revision) + "\n";
  report += std::to_string(summary.Packages) + " packages checked, " +
            std::to_string(summary.Problems.size()) + " problems";
  if (summary.Deltas > 0)
    report += "; " + std::to_string(summary.Deltas) + " deltas checked, " +
              std::to_string(summary.DeltasApplied) + " of them applied to their bases";
  if (!summary.Uncached.empty())
    report += "; " + std::to_string(summary.Uncached.size()) +
              " packages served without Cache-Control: no-cache, a warning: launchers check "
              "each package's contents and keep the old file when they are not the listed ones, "
              "so an old copy that a cache keeps fails that file's update (not the list's) until "
              "the cache lets it go";
  return report + "\n";
}

// The same as one JSON object, for --json.
JsonValue VerifyJson(const VerifySummary& summary) {
  // Stays null without a good signature, so that readers of the JSON find the key in either case.
  JsonValue signature = nullptr;
  if (summary.Signature)
    signature = {{"keyId", summary.Signature->KeyId}, {"revision", summary.Signature->Revision}};
  return {{"packages", summary.Packages},
          {"problems", summary.Problems},
          {"unlisted", summary.Unlisted},
          {"uncached", summary.Uncached},
          {"signature", signature},
          {"deltas", summary.Deltas},
          {"deltasApplied", summary.DeltasApplied}};
}

// The warning on the error output for packages served without Cache-Control: no-cache; empty for
// none.
std::string UncachedWarning(const VerifySummary& summary) {
  // At most three names are given: five packages a to e read "a, b, c and 2 more", three or fewer
  // are all named.
  const size_t shown = std::min<size_t>(summary.Uncached.size(), 3);
  if (shown == 0) return "";
  std::string names;
  for (size_t i = 0; i < shown; ++i) names += (i ? ", " : "") + summary.Uncached[i];
  const size_t more = summary.Uncached.size() - shown;
  return std::to_string(summary.Uncached.size()) +
         " packages are served without Cache-Control: no-cache: " + names +
         (more ? " and " + std::to_string(more) + " more" : "");
}
