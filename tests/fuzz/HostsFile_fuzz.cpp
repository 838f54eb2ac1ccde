// The hosts merge over any lines and entries, against a plain model of it. Input: the entries, one
// a line, up to the first empty line; then the hosts file's lines.
//
// Entries are taken in order: the first without two fields ends the merge with EStringListError,
// the first whose address the C library's inet_pton does not read as IPv4 or IPv6 or whose host
// name is not 1 to 253 letters, digits, "-", "_" and "." ends it with EConvertError. Otherwise a
// line names a host when one of its fields after the first, between blanks and tabs and before a
// "#", is the host name in any ASCII case; the last line naming it decides: it keeps the entry
// when its first field is the address, and is commented out otherwise. The entries not kept go
// into one block after the lines; nothing is written when there are none.
#include <arpa/inet.h>

#include <algorithm>

#include <string>
#include <vector>

#include "engine/HostsFile.h"
#include "tests/fuzz/FuzzSupport.h"
#include "util/Ascii.h"
#include "util/Misc.h"

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

bool ModelAddress(const std::string& ip) {
  if (ip.find('\0') != std::string::npos) return false;
  unsigned char address[16];
  return inet_pton(AF_INET, ip.c_str(), address) == 1 ||
         inet_pton(AF_INET6, ip.c_str(), address) == 1;
}

bool ModelHostName(const std::string& host) {
  static const std::string kAllowed =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.";
  return !host.empty() && host.size() <= 253 &&
         host.find_first_not_of(kAllowed) == std::string::npos;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  for (const char c : line.substr(0, line.find('#')) + " ") {
    if (c != ' ' && c != '\t') {
      field += c;
    } else if (!field.empty()) {
      fields.push_back(field);
      field.clear();
    }
  }
  return fields;
}

enum class Outcome { Merged, NoTwoFields, BadEntry };

// The content the model writes, empty when nothing is written.
Outcome ModelMerge(std::vector<std::string> lines, const TStringList& entries,
                   std::string& content) {
  std::vector<std::string> block;
  for (const std::string& entry : entries) {
    const TStringList fields = SplitFields(entry, "|");
    if (fields.Count() < 2) return Outcome::NoTwoFields;
    const std::string host = fields[0], ip = fields[1];
    if (!ModelAddress(ip) || !ModelHostName(host)) return Outcome::BadEntry;
    bool keep = false;
    for (std::string& line : lines) {
      const std::vector<std::string> parts = Fields(line);
      bool names = false;
      for (size_t i = 1; i < parts.size(); ++i)
        names = names || EqualIgnoringAsciiCase(parts[i], host);
      if (!names) continue;
      keep = parts[0] == ip;
      if (!keep) line = "#" + line;
    }
    if (!keep) block.push_back(ip + "\t" + host);
  }
  content.clear();
  if (block.empty()) return Outcome::Merged;
  block.insert(block.begin(), "#-------- Added by Vexbrook --------");
  block.push_back("#-----------------");
  for (const auto* part : {&lines, &block})
    for (const std::string& line : *part) content += line + "\r\n";
  return Outcome::Merged;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> input = SplitLines(fuzz::Text(data, size));
  const auto blank = std::find(input.begin(), input.end(), std::string());
  TStringList entries;
  entries.Lines.assign(input.begin(), blank);
  const std::vector<std::string> lines(blank == input.end() ? blank : blank + 1, input.end());

  std::string expected;
  const Outcome outcome = ModelMerge(lines, entries, expected);
  try {
    const std::string content = MergeHosts(lines, entries);
    fuzz::Check(outcome == Outcome::Merged, "a bad entry is refused");
    fuzz::Check(content == expected, "the merge differs from the model");
  } catch (const EStringListError&) {
    fuzz::Check(outcome == Outcome::NoTwoFields, "only an entry without two fields is cut short");
  } catch (const EConvertError&) {
    fuzz::Check(outcome == Outcome::BadEntry, "only an entry that is no address and name fails");
  }
  return 0;
}
