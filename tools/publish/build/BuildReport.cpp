#include "tools/publish/Report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "tools/publish/Json.h"
#include "tools/publish/ListChanges.h"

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

std::string BuildReportJson(const PublishSummary& summary, unsigned codePage) {
  return JsonObject({{"dryRun", JsonBool(summary.DryRun)},
                     {"unchanged", JsonBool(summary.Unchanged)},
                     {"files", std::to_string(summary.Files)},
                     {"packed", std::to_string(summary.Packed)},
                     {"removed", std::to_string(summary.Removed)},
                     {"warnings", JsonStrings(summary.Warnings)},
                     {"changes", ChangesJson(summary.Changes, codePage)}}) +
         "\n";
}

namespace {

std::string Mebibytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// "2024-05-01 12:00:00 UTC"
std::string UtcText(int64_t secondsSince1970) {
  using namespace std::chrono;
  const sys_seconds time{seconds{secondsSince1970}};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

std::string VerifyJson(const VerifySummary& summary) {
  const std::string signature =
      summary.Signature ? JsonObject({{"keyId", JsonString(summary.Signature->KeyId)},
                                      {"revision", std::to_string(summary.Signature->Revision)}})
                        : "null";
  return JsonObject({{"packages", std::to_string(summary.Packages)},
                     {"problems", JsonStrings(summary.Problems)},
                     {"unlisted", JsonStrings(summary.Unlisted)},
                     {"uncached", JsonStrings(summary.Uncached)},
                     {"signature", signature}});
}

}  // namespace

std::string VerifyReport(const VerifySummary& summary) {
  std::string report;
  if (summary.Signature)
    report = "files.lst.bz2: signature good, key ID " + summary.Signature->KeyId + ", revision " +
             std::to_string(summary.Signature->Revision) + "\n";
  report += std::to_string(summary.Packages) + " packages checked, " +
            std::to_string(summary.Problems.size()) + " problems";
  if (!summary.Uncached.empty())
    report += "; " + std::to_string(summary.Uncached.size()) +
              " packages served without Cache-Control: no-cache, a warning: launchers check "
              "each package's contents and keep the old file when they are not the listed ones, "
              "so an old copy that a cache keeps fails that file's update (not the list's) until "
              "the cache lets it go";
  return report + "\n";
}

std::string VerifyReportJson(const VerifySummary& summary) { return VerifyJson(summary) + "\n"; }

std::string UncachedWarning(const VerifySummary& summary) {
  const size_t shown = std::min<size_t>(summary.Uncached.size(), 3);
  if (shown == 0) return "";
  std::string names;
  for (size_t i = 0; i < shown; ++i) names += (i ? ", " : "") + summary.Uncached[i];
  const size_t more = summary.Uncached.size() - shown;
  return std::to_string(summary.Uncached.size()) +
         " packages are served without Cache-Control: no-cache: " + names +
         (more ? " and " + std::to_string(more) + " more" : "");
}

std::string UploadReport(const UploadSummary& summary) {
  const bool dry = summary.DryRun;
  std::string report;
  for (const std::string& path : summary.Sent)
    report += (dry ? "send     " : "sent     ") + path + "\n";
  for (const std::string& path : summary.Removed)
    report += (dry ? "remove   " : "removed  ") + path + "\n";
  for (const UploadSummary::Waiting& kept : summary.Kept)
    report += "waiting  " + kept.Path + " (not listed; removed by an upload from " +
              UtcText(kept.Due) + ")\n";
  const std::string packages = std::to_string(summary.Packages) + " packages, ";
  const std::string sent = std::to_string(summary.Sent.size()) + " files " +
                           (dry ? "to send" : "sent") + " (" + Mebibytes(summary.SentBytes) + "), ";
  const std::string removed = std::to_string(summary.Removed.size()) +
                              (dry ? " to remove, " : " removed, ") +
                              std::to_string(summary.Kept.size()) + " waiting";
  report += (dry ? "dry run: revision " : "revision ") + std::to_string(summary.Revision) + ": " +
            packages + sent + removed + (dry ? "; nothing was changed\n" : "\n");
  if (summary.Verified) report += VerifyReport(*summary.Verified);
  return report;
}

std::string UploadReportJson(const UploadSummary& summary) {
  std::vector<std::string> kept;
  for (const UploadSummary::Waiting& waiting : summary.Kept)
    kept.push_back(
        JsonObject({{"path", JsonString(waiting.Path)}, {"due", std::to_string(waiting.Due)}}));
  return JsonObject({{"dryRun", JsonBool(summary.DryRun)},
                     {"revision", std::to_string(summary.Revision)},
                     {"packages", std::to_string(summary.Packages)},
                     {"sent", JsonStrings(summary.Sent)},
                     {"sentBytes", std::to_string(summary.SentBytes)},
                     {"removed", JsonStrings(summary.Removed)},
                     {"waiting", JsonArray(kept)},
                     {"warnings", JsonStrings(summary.Warnings)},
                     {"verify", summary.Verified ? VerifyJson(*summary.Verified) : "null"}}) +
         "\n";
}
