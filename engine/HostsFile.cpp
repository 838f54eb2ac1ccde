#include "engine/HostsFile.h"

#include <algorithm>
#include <string_view>

#include "engine/HostAddress.h"
#include "platform/error.h"
#include "util/Ascii.h"
#include "util/Hex.h"
#include "util/Misc.h"
#include "util/TextFile.h"

namespace {

// The system's message, and EAccessDenied when it refused for lack of rights.
[[noreturn]] void RaiseWriteError(platform::ISystem& system, const std::string& what,
                                  const std::string& path) {
  platform::RaiseLastError(what, path, system.LastErrorIsAccessDenied());
}

void WriteAll(platform::ISystem& system, platform::ISystemFile& out, const std::string& content,
              const std::string& path) {
  if (out.Write(content.data(), static_cast<int32_t>(content.size())) !=
          static_cast<int32_t>(content.size()) ||
      !out.Close())
    RaiseWriteError(system, "Cannot write", path);
}

// The fields of a hosts line between blanks and tabs, up to a "#", which begins a comment: the
// address, then the host names.
std::vector<std::string_view> HostsFields(std::string_view line) {
  line = line.substr(0, line.find('#'));
  std::vector<std::string_view> fields;
  for (size_t start = 0;
       (start = line.find_first_not_of(" \t", start)) != std::string_view::npos;) {
    const size_t end = line.find_first_of(" \t", start);
    fields.push_back(line.substr(start, end - start));
    start = end;
  }
  return fields;
}

// Whether one of the line's host names is host, in any case.
bool NamesHost(const std::vector<std::string_view>& fields, const std::string& host) {
  return std::any_of(fields.begin() + (fields.empty() ? 0 : 1), fields.end(),
                     [&](std::string_view name) { return EqualIgnoringAsciiCase(name, host); });
}

// An entry must map a host name to an address: anything else could write what it likes into the
// hosts file (another line, a comment, a second name).
void CheckHostsEntry(const std::string& entry, const std::string& ip, const std::string& host) {
  if (!IsIPv4Address(ip) && !IsIPv6Address(ip))
    throw EConvertError("The host entry \"" + entry + "\" gives no IPv4 or IPv6 address");
  if (!IsHostName(host))
    throw EConvertError(
        "The host entry \"" + entry +
        "\" gives no host name (up to 253 letters, digits, \"-\", \"_\" and \".\")");
}

}  // namespace

bool HostsFilePath(platform::ISystem& system, std::string& path) {
  std::string windows;
  if (!system.WindowsFolder(windows)) return false;
  const std::string etc = windows + "\\system32\\drivers\\etc\\";
  path = system.FileExists(etc + "hosts.msn") ? etc + "hosts.msn" : etc + "hosts";
  return true;
}

std::vector<std::string> ReadHostsLines(platform::ISystem& system, const std::string& path) {
  TTextFile hosts(system, path);
  hosts.Reset();
  std::vector<std::string> lines;
  for (std::string line; hosts.ReadLine(line);) lines.push_back(Trim(line));
  return lines;
}

std::string MergeHosts(std::vector<std::string> lines, const TStringList& entries) {
  std::vector<std::string> block = {"#-------- Added by Vexbrook --------"};
  for (const std::string& entry : entries) {
    const TStringList fields = SplitFields(entry, "|");
    const std::string& host = fields[0];
    const std::string& ip = fields[1];
    CheckHostsEntry(entry, ip, host);
    enum { None, Keep, Add } decision = None;
    for (std::string& line : lines) {
      const std::vector<std::string_view> lineFields = HostsFields(line);
      if (!NamesHost(lineFields, host)) continue;
      if (lineFields[0] == ip) {
        decision = Keep;
      } else {
        line = "#" + line;
        decision = Add;
      }
    }
    if (decision != Keep) block.push_back(ip + "\t" + host);
  }
  block.push_back("#-----------------");
  if (block.size() <= 2) return {};
  std::string content;
  for (const auto* part : {&lines, &block})
    for (const std::string& line : *part) content += line + "\r\n";
  return content;
}

// The new content goes to a file beside the old one, which then takes the old one's place in one
// step, keeping its attributes and security: a failure part-way leaves the old content. Where no
// file can be made beside it (the file alone is granted to the player), it is rewritten in place.
void WriteHostsFile(platform::ISystem& system, const std::string& path, const std::string& content,
                    const std::function<void()>& opened) {
  const std::string temporary = path + ".gp~";
  std::unique_ptr<platform::ISystemFile> out =
      system.Open(temporary, platform::FileMode::CreateExclusive);
  if (!out) {
    const std::unique_ptr<platform::ISystemFile> inPlace =
        system.Open(path, platform::FileMode::CreateExclusive);
    if (!inPlace) RaiseWriteError(system, "Cannot write", path);
    opened();
    WriteAll(system, *inPlace, content, path);
    return;
  }
  try {
    opened();
    WriteAll(system, *out, content, path);
    if (!system.ReplaceKeepingSecurity(temporary, path))
      RaiseWriteError(system, "Cannot replace", path);
  } catch (...) {
    out.reset();  // Windows removes no file that is open
    system.RemoveFile(temporary);
    throw;
  }
}

// The entries' lines in hexadecimal: no quoting of a command line can change them.
std::string EncodeHostsEntries(const TStringList& entries) {
  std::string text;
  for (int i = 0; i < entries.Count(); ++i) text += (i > 0 ? "\n" : "") + entries[i];
  return ToHex(text.data(), text.size());
}

TStringList DecodeHostsEntries(const std::string& word) {
  const std::optional<std::string> decoded = FromHex(word);
  if (!decoded) throw EConvertError("\"" + word + "\" is no list of host entries");
  const std::string& text = *decoded;
  TStringList entries;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    entries.Add(text.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

void MergeHostsFile(platform::ISystem& system, const TStringList& entries) {
  std::string path;
  if (!HostsFilePath(system, path)) return;
  const std::string content = MergeHosts(ReadHostsLines(system, path), entries);
  if (!content.empty()) WriteHostsFile(system, path, content, [] {});
}

int MergeHostsCommand(const std::string& word) {
  return MergeHostsCommand(platform::RealSystem(), word);
}

int MergeHostsCommand(platform::ISystem& system, const std::string& word) {
  try {
    MergeHostsFile(system, DecodeHostsEntries(word));
    return 0;
  } catch (const std::exception&) {
    return 1;
  }
}

bool MergeHostsElevated(platform::ISystem& system, const TStringList& entries) {
  return system.RunElevated(system.ProgramPath(), std::string(kMergeHostsSwitch) + " " +
                                                      EncodeHostsEntries(entries)) == 0;
}
