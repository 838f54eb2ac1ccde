/*
 * Unpacks a list package into a temporary file, has TListFile parse it and turns its sections into
 * a FileList. Malformed lines and a bad revision are collected in problems while reading goes on,
 * whereas a failure to unpack or to write ends it with an exception.
 */
#include "tools/publish/ListReading.h"

#include <algorithm>
#include <exception>

#include "engine/LstFile.h"
#include "platform/error.h"
#include "platform/file.h"
#include "tools/publish/TemporaryFile.h"
#include "tools/publish/Unpack.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

namespace {

bool IsDigest(const std::string& text) {
  // Upper-case hex digits do not pass, so a digest written with them lands in problems.
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

bool IsSize(const std::string& text) {
  // At most 18 digits keeps the value below 10^18, which std::stoull in ReadEntries can hold in 64
  // bits without throwing.
  return !text.empty() && text.size() <= 18 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<ListEntry> ReadEntries(TListFile& list, const std::string& section,
                                   std::vector<std::string>& problems) {
  std::vector<ListEntry> entries;
  const TStringList lines = list.ReadSection(section);
  // A section whose first line is "FAIL" yields no entries and adds nothing to problems.
  if (lines[0] == "FAIL") return entries;
  for (const std::string& line : lines) {
    const TStringList fields = SplitFields(line, "|");
    if (fields.Count() != 3 || !IsDigest(fields[1]) || !IsSize(fields[0])) {
      problems.push_back("[" + section + "] \"" + line + "\": not PATH|MD5|SIZE");
      continue;
    }
    entries.push_back({fields[2], fields[1], std::stoull(fields[0])});
  }
  return entries;
}

}  // namespace

FileList ReadListPackage(TStream& package, std::vector<std::string>& problems) {
  TTemporaryFile text;
  {
    // The inner block ends the life of out before TListFile opens the same path.
    platform::File out(text.Path(), platform::FileMode::CreateExclusive);
    Unpack(package, [&](const char* data, size_t size) {
      if (out.Write(data, static_cast<int32_t>(size)) != static_cast<int32_t>(size))
        throw EInOutError("Cannot write \"" + text.Path() + "\": " + platform::LastErrorMessage());
    });
  }
  TListFile list(text.Path());
  FileList result;
  try {
    const std::string revision = list.ReadValue("settings", "Rev");
    try {
      result.Revision = StrToInt(revision);
    } catch (const EConvertError&) {
      problems.push_back("[settings]: the revision \"" + revision + "\" is no number");
    }
  } catch (const EStringListError&) {
    problems.push_back("[settings]: a line without fields");
  }
  const std::vector<ListEntry> self = ReadEntries(list, "self", problems);
  // The first valid entry of [self] counts; further ones are dropped without a problem being
  // noted.
  if (!self.empty()) result.Self = self[0];
  result.Critical = ReadEntries(list, "files_critical", problems);
  result.Normal = ReadEntries(list, "files_normal", problems);
  return result;
}
