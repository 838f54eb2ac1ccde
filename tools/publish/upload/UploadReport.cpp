/*
 * Renders an UploadSummary as text for people or as one JSON object, without changing it. The text
 * rounds sizes to MiB, writes due times in UTC and words its lines differently for a dry run,
 * while the JSON keeps raw bytes and seconds and marks a dry run with a flag. Warnings appear only
 * in the JSON, so a caller that prints the text has to show them itself.
 */
#include "tools/publish/upload/UploadReport.h"

#include <chrono>
#include <cstdio>

#include "tools/publish/common/Json.h"
#include "tools/publish/verify/VerifyReport.h"

namespace {

// One decimal: 1572864 bytes give "1.5 MiB", and 50000 give "0.0 MiB". The largest uint64_t needs
// 20 characters, so the buffer holds any value.
std::string Mebibytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// "2024-05-01 12:00:00 UTC"
std::string UtcText(int64_t secondsSince1970) {
  using namespace std::chrono;
  const sys_seconds time{seconds{secondsSince1970}};
  // floor rounds down even before 1970, which keeps the time of day from going negative: -1 gives
  // 1969-12-31 23:59:59. For 1714564800 the day is number 19844, 2024-05-01, and 43200 seconds
  // remain, 12:00:00.
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[32];
  // snprintf converts no argument to fit its format, so each value is cast to the exact type that
  // %d or %u reads.
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

}  // namespace

// What an upload prints on standard output when it ends: a line per file sent, removed and kept,
// the figures, and verify's report when it verified.
std::string UploadReport(const UploadSummary& summary) {
  // The words that start the lines below are padded to nine characters, so that the paths line up;
  // a new one needs the same width.
  const bool dry = summary.DryRun;
  std::string report;
  for (const std::string& path : summary.Sent)
    report += (dry ? "send     " : "sent     ") + path + "\n";
  for (const std::string& path : summary.Removed)
    report += (dry ? "remove   " : "removed  ") + path + "\n";
  for (const UploadSummary::Waiting& kept : summary.Kept)
    report += "waiting  " + kept.Path + " (not listed; removed by an upload from " +
              UtcText(kept.Due) + ")\n";
  // The pieces join into one line, such as "revision 12: 340 packages, 2 deltas, 3 files sent (1.5
  // MiB), 1 removed, 4 waiting". Each brings its own separator, and the deltas drop out when there
  // are none.
  const std::string packages =
      std::to_string(summary.Packages) + " packages, " +
      (summary.Deltas > 0 ? std::to_string(summary.Deltas) + " deltas, " : "");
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

// The same as one JSON object, for --json.
std::string UploadReportJson(const UploadSummary& summary) {
  // Starts as an empty array, so that "waiting" is an array even when nothing waits.
  JsonValue kept = JsonValue::array();
  for (const UploadSummary::Waiting& waiting : summary.Kept)
    kept.push_back({{"path", waiting.Path}, {"due", waiting.Due}});
  // "verify" is there without a verification too, with an empty JsonValue.
  return JsonText({{"dryRun", summary.DryRun},
                   {"revision", summary.Revision},
                   {"packages", summary.Packages},
                   {"deltas", summary.Deltas},
                   {"sent", summary.Sent},
                   {"sentBytes", summary.SentBytes},
                   {"removed", summary.Removed},
                   {"waiting", kept},
                   {"warnings", summary.Warnings},
                   {"verify", summary.Verified ? VerifyJson(*summary.Verified) : JsonValue()}}) +
         "\n";
}
