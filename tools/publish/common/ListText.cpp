/*
 * Writes a FileList out as the text of the update list and names the delta files. ListText appends
 * its sections in a fixed order through AddSection, which leaves out one without lines; '|' parts
 * the fields and CRLF ends each line. DeltaPath and IsDeltaPath belong together: a change to the
 * form of the name in one needs the same change in the other.
 */
#include <string>

#include "tools/publish/common/FileList.h"
#include "tools/publish/common/WholeFile.h"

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

std::string DeltaPath(const DeltaEntry& delta) {
  return "deltas/" + delta.NewMd5 + "-" + delta.BaseMd5 + ".gpd";
}

// Whether path is a name that DeltaPath gives: two digests of 32 lowercase hex digits.
bool IsDeltaPath(const std::string& path) {
  // sizeof counts the closing zero, hence - 1: 7 characters, 32 digits and the dash put the second
  // digest at 40, and the whole name has 40 + 32 + 4 = 76.
  constexpr size_t kBase = sizeof "deltas/" - 1 + 33;
  // The size is checked first, so that the index and the substr calls stay inside path.
  return path.size() == kBase + 32 + 4 && path.starts_with("deltas/") && path[kBase - 1] == '-' &&
         path.ends_with(".gpd") && IsDigestHex(path.substr(kBase - 33, 32)) &&
         IsDigestHex(path.substr(kBase, 32));
}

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
  // Launchers of before read only the sections they name: this one is new to them.
  std::vector<std::string> deltas;
  for (const DeltaEntry& delta : list.Deltas)
    deltas.push_back(delta.NewMd5 + "|" + delta.BaseMd5 + "|" + std::to_string(delta.Size) + "|" +
                     delta.Blake2b);
  AddSection(text, "deltas", deltas);
  return text;
}
