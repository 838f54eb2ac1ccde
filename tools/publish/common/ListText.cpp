#include <string>

#include "tools/publish/common/FileList.h"

namespace {

void AddSection(std::string& text, const std::string& name, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  text += "[" + name + "]\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  text += "[/" + name + "]\r\n";
}

std::vector<std::string> EntryLines(const std::vector<ListEntry>& entries) {
  std::vector<std::string> lines;
  for (const ListEntry& entry : entries)
    lines.push_back(entry.Name + "|" + entry.Md5 + "|" + std::to_string(entry.PackageSize));
  return lines;
}

}  // namespace

std::string ListText(const FileList& list) {
  std::string text;
  AddSection(text, "settings",
             {"Rev|" + std::to_string(list.Revision),
              std::string("ModHosts|") + (list.ModHosts ? "1" : "0")});
  std::vector<std::string> hosts;
  for (const HostEntry& host : list.Hosts) hosts.push_back(host.Address + "|" + host.Name);
  AddSection(text, "hosts", hosts);
  if (list.Self) AddSection(text, "self", EntryLines({*list.Self}));
  AddSection(text, "files_critical", EntryLines(list.Critical));
  AddSection(text, "files_normal", EntryLines(list.Normal));
  return text;
}
