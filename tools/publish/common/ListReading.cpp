#include "tools/publish/common/ListReading.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>

#include "engine/HostsFile.h"
#include "engine/LstFile.h"
#include "tools/publish/common/TemporaryFile.h"
#include "tools/publish/common/Unpack.h"
#include "tools/publish/common/WholeFile.h"
#include "util/Ascii.h"
#include "util/Exceptions.h"
#include "util/Hex.h"
#include "util/Misc.h"
#include "util/Numbers.h"

namespace {

// A package's size as a list line gives it: at most 18 digits.
std::optional<uint64_t> ListedSize(const std::string& text) {
  return text.size() <= 18 ? ParseInteger<uint64_t>(text) : std::nullopt;
}

std::vector<ListEntry> ReadEntries(TListFile& list, const std::string& section,
                                   std::vector<std::string>& problems) {
  std::vector<ListEntry> entries;
  const TStringList lines = list.ReadSection(section);
  if (lines[0] == "FAIL") return entries;
  for (const std::string& line : lines) {
    const TStringList fields = SplitFields(line, "|");
    const std::optional<uint64_t> size = ListedSize(fields[0]);
    if (fields.Count() != 3 || !IsDigestHex(fields[1]) || !size) {
      problems.push_back("[" + section + "] \"" + line + "\": not PATH|MD5|SIZE");
      continue;
    }
    entries.push_back({fields[2], fields[1], *size});
  }
  return entries;
}

// Whether text is a BLAKE2b-256 digest in hex: 64 lowercase hexadecimal digits.
bool IsBlake2bHex(const std::string& text) {
  return text.size() == 64 && FromHex(text) && AsciiLower(text) == text;
}

// The lines of [deltas]; a line that a launcher skips (NEW_MD5|BASE_MD5|SIZE|BLAKE2B, the size from
// 1 to 2^31-1) is a problem.
std::vector<DeltaEntry> ReadDeltas(TListFile& list, std::vector<std::string>& problems) {
  std::vector<DeltaEntry> deltas;
  const TStringList lines = list.ReadSection("deltas");
  if (lines[0] == "FAIL") return deltas;
  for (const std::string& line : lines) {
    const TStringList fields = SplitFields(line, "|");
    const std::optional<uint64_t> size =
        fields.Count() == 4 ? ListedSize(fields[1]) : std::optional<uint64_t>();
    if (fields.Count() != 4 || !IsDigestHex(fields[3]) || !IsDigestHex(fields[2]) || !size ||
        *size == 0 || *size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
        !IsBlake2bHex(fields[0])) {
      problems.push_back("[deltas] \"" + line + "\": not NEW_MD5|BASE_MD5|SIZE|BLAKE2B");
      continue;
    }
    deltas.push_back({fields[3], fields[2], *size, fields[0]});
  }
  return deltas;
}

// The number that a launcher's run reads for key in [settings], or a problem: the run fails on a
// missing key or on a value that is no number.
std::optional<int32_t> SettingsNumber(TListFile& list, const std::string& key,
                                      std::vector<std::string>& problems) {
  const std::string value = list.ReadValue("settings", key);
  if (value.empty()) {
    problems.push_back("[settings]: no " + key + ", which every launcher run needs");
    return std::nullopt;
  }
  try {
    return StrToInt(value);
  } catch (const EConvertError&) {
    problems.push_back("[settings]: " + key + " \"" + value + "\" is no number");
    return std::nullopt;
  }
}

// The entries of [hosts] that ModHosts 1 merges; a problem for every line that the launcher's
// merge refuses, which fails its run.
std::vector<HostEntry> ReadHosts(TListFile& list, std::vector<std::string>& problems) {
  std::vector<HostEntry> hosts;
  const TStringList lines = list.ReadSection("hosts");
  if (lines[0] == "FAIL") return hosts;
  for (const std::string& line : lines) {
    TStringList alone;
    alone.Add(line);
    try {
      MergeHosts({}, alone);
    } catch (const EStringListError&) {
      problems.push_back("[hosts] \"" + line + "\": not IP|NAME, which the launcher cannot merge");
      continue;
    } catch (const EConvertError&) {
      problems.push_back("[hosts] \"" + line +
                         "\": no IPv4 or IPv6 address and host name (letters, digits, \"-\", "
                         "\"_\" and \".\"), which the launcher refuses");
      continue;
    }
    const TStringList fields = SplitFields(line, "|");
    hosts.push_back({fields[1], fields[0]});
  }
  return hosts;
}

}  // namespace

FileList ReadListPackage(TStream& package, std::vector<std::string>& problems) {
  TTemporaryFile text;
  Unpack(package, [&](const char* data, size_t size) { text.Write(data, size); });
  text.Close();
  TListFile list(text.Path());
  FileList result;
  try {
    result.Revision = SettingsNumber(list, "Rev", problems).value_or(0);
    result.ModHosts = SettingsNumber(list, "ModHosts", problems) == 1;
  } catch (const EStringListError&) {
    problems.push_back("[settings]: a line without fields");
  }
  if (result.ModHosts) result.Hosts = ReadHosts(list, problems);
  const std::vector<ListEntry> self = ReadEntries(list, "self", problems);
  if (!self.empty()) result.Self = self[0];
  result.Critical = ReadEntries(list, "files_critical", problems);
  result.Normal = ReadEntries(list, "files_normal", problems);
  result.Deltas = ReadDeltas(list, problems);
  return result;
}
