/*
 * Decides which files of the remote folder an upload may delete and when, and turns the record of
 * first-unlisted times into text and back. Upload hands PlanRemovals the remote's file names, the
 * listed names and the parsed record, and gets the unlisted packages split into those due now and
 * those still waiting. IsRemovablePackage guards both the parser and the planner, so a path it
 * refuses can enter neither a parsed record nor a plan.
 */
#include "tools/publish/upload/Unlisted.h"

#include <algorithm>

#include "engine/ListNames.h"
#include "tools/publish/common/FileList.h"
#include "util/Exceptions.h"
#include "util/Numbers.h"

namespace {

const char kRecordHeader[] = "glintpost-publish unlisted 1";

// A time in the record: seconds since 1970, at most 12 digits.
std::optional<int64_t> RecordedSeconds(const std::string& text) {
  // Twelve digits stay far below the int64_t limit, so the cast below keeps the value.
  const auto seconds = text.size() <= 12 ? ParseInteger<uint64_t>(text) : std::nullopt;
  return seconds ? std::optional<int64_t>(static_cast<int64_t>(*seconds)) : std::nullopt;
}

}  // namespace

bool IsRemovablePackage(const std::string& path) {
  if (IsDeltaPath(path)) return true;
  // The list package ends in ".bz2" itself and so has to be excluded by name.
  if (!path.ends_with(".bz2") || path == kListPackage || path.size() > 4096) return false;
  if (std::any_of(path.begin(), path.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '\\';
      }))
    return false;
  // Checks each part between slashes: "a/../b.bz2" is refused at "..", "a//b.bz2" at the empty
  // part. The last part has end at npos, and substr then stops at the end of the text.
  for (size_t start = 0;;) {
    const size_t end = path.find('/', start);
    const std::string segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

UnlistedSince ParseUnlistedRecord(const std::string& text) {
  UnlistedSince record;
  size_t number = 0;
  for (size_t start = 0; start < text.size(); ++number) {
    const size_t end = text.find('\n', start);
    // The last line needs its line end too, so a record cut off within a line is refused rather
    // than read with a shortened path.
    if (end == std::string::npos)
      throw EConvertError("line " + std::to_string(number + 1) + " has no line end");
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    auto refuse = [&](const std::string& why) {
      return EConvertError("line " + std::to_string(number + 1) + " " + why);
    };
    if (number == 0) {
      if (line != kRecordHeader) throw refuse("is not \"" + std::string(kRecordHeader) + "\"");
      continue;
    }
    // Only the first space separates, so a path may hold spaces: "1700000000 a b.bz2" gives the
    // path "a b.bz2".
    const size_t space = line.find(' ');
    const std::string seconds = line.substr(0, space);
    const std::string path = space == std::string::npos ? "" : line.substr(space + 1);
    const std::optional<int64_t> since = RecordedSeconds(seconds);
    if (!since) throw refuse("has no time in seconds");
    if (!IsRemovablePackage(path)) throw refuse("names no package that an upload may remove");
    if (!record.emplace(path, *since).second) throw refuse("names a package again");
  }
  // Every line either counts or throws, so number is still 0 only for an empty text.
  if (number == 0) throw EConvertError("it is empty");
  return record;
}

// A record without packages still gets its header line, which ParseUnlistedRecord needs.
std::string UnlistedRecordText(const UnlistedSince& record) {
  std::string text = std::string(kRecordHeader) + "\n";
  for (const auto& [path, since] : record) text += std::to_string(since) + " " + path + "\n";
  return text;
}

RemovalPlan PlanRemovals(const std::vector<std::string>& remoteFiles,
                         const std::set<std::string>& listed, const UnlistedSince& record,
                         int64_t now, int64_t keepSeconds) {
  RemovalPlan plan;
  for (const std::string& path : remoteFiles) {
    // A package that the list names again lands in neither result, so its old time is not carried
    // on in Waiting.
    if (listed.count(path) || !IsRemovablePackage(path)) continue;
    const auto known = record.find(path);
    const int64_t since = known == record.end() ? now : std::min(known->second, now);
    // With keepSeconds 900 and since 100, the package waits at 999 and is removed at 1000. With
    // keepSeconds 0 a package just found unlisted is removed at once.
    if (now - since >= keepSeconds)
      plan.Remove.push_back(path);
    else
      plan.Waiting[path] = since;
  }
  return plan;
}
