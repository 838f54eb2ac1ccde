/*
 * Works out how one file list differs from another and renders the result for a reader or a
 * program. CompareLists fills a ListChanges from the published list and the next one;
 * ContentUnchanged, ChangesText and ChangesJson then read it without the lists. File names stay in
 * the list's own bytes while they are compared, and turn into UTF-8 with forward slashes when text
 * or JSON is made.
 */
#include "tools/publish/build/ListChanges.h"

#include <algorithm>
#include <map>

#include "platform/codepage.h"
#include "tools/publish/common/Json.h"

namespace {

// Each file of the files sections by name, with whether it is critical.
std::map<std::string, std::pair<ListEntry, bool>> FilesByName(const FileList& list) {
  // One map for both sections lets a file that changes section show up as a move, not as a removal
  // and an addition.
  std::map<std::string, std::pair<ListEntry, bool>> files;
  // emplace keeps the first entry of a name, so one that stood in both sections would count as
  // critical.
  for (const ListEntry& entry : list.Critical) files.emplace(entry.Name, std::pair{entry, true});
  for (const ListEntry& entry : list.Normal) files.emplace(entry.Name, std::pair{entry, false});
  return files;
}

// Entries of a that b lacks, in a's order.
std::vector<HostEntry> HostsMissingFrom(const std::vector<HostEntry>& a,
                                        const std::vector<HostEntry>& b) {
  // The order of the hosts plays no part: the same hosts in another order give nothing, whichever
  // list comes first.
  std::vector<HostEntry> missing;
  for (const HostEntry& host : a)
    if (std::find(b.begin(), b.end(), host) == b.end()) missing.push_back(host);
  return missing;
}

// A listed name as the operator wrote it: UTF-8, "/" between folders. Bytes the code page does
// not know are shown as they are.
std::string Readable(const std::string& name, unsigned codePage) {
  std::string text;
  // Decoding comes before the slashes are replaced: in code pages such as 932 the byte of a
  // backslash can be the second half of a character.
  if (!platform::FromCodePage(name, codePage, text)) text = name;
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::vector<std::string> ReadableNames(const std::vector<std::string>& names, unsigned codePage) {
  std::vector<std::string> readable;
  for (const std::string& name : names) readable.push_back(Readable(name, codePage));
  return readable;
}

JsonValue HostsJson(const std::vector<HostEntry>& hosts) {
  JsonValue items = JsonValue::array();
  for (const HostEntry& host : hosts)
    items.push_back({{"address", host.Address}, {"name", host.Name}});
  return items;
}

JsonValue SelfJson(const std::optional<ListEntry>& self, unsigned codePage) {
  return self ? JsonValue(Readable(self->Name, codePage)) : JsonValue();
}

}  // namespace

// The revisions are left out, so a next list that differs in nothing but its number counts as
// unchanged.
bool ListChanges::ContentUnchanged() const {
  return Added.empty() && Changed.empty() && Removed.empty() && Moved.empty() &&
         OldSelf == NewSelf && HostsAdded.empty() && HostsRemoved.empty() &&
         OldModHosts == NewModHosts;
}

ListChanges CompareLists(const FileList* published, const FileList& next) {
  ListChanges changes;
  changes.NewRevision = next.Revision;
  changes.NewSelf = next.Self;
  changes.NewModHosts = next.ModHosts;
  const auto after = FilesByName(next);
  // With no published list, every file and host of the next one is new, and OldRevision stays
  // unset, which ChangesText shows as "none".
  if (!published) {
    for (const auto& [name, file] : after) changes.Added.push_back(name);
    changes.HostsAdded = next.Hosts;
    return changes;
  }
  changes.OldRevision = published->Revision;
  changes.OldSelf = published->Self;
  changes.OldModHosts = published->ModHosts;
  // The self entry is in neither map: a file that goes from [files] to [self] is listed as removed
  // and shows in NewSelf.
  const auto before = FilesByName(*published);
  for (const auto& [name, file] : after) {
    const auto old = before.find(name);
    if (old == before.end()) {
      changes.Added.push_back(name);
      continue;
    }
    // The two tests are independent: a file with a new MD5 that also becomes critical lands in
    // both Changed and Moved.
    if (old->second.first.Md5 != file.first.Md5) changes.Changed.push_back(name);
    if (old->second.second != file.second) changes.Moved.push_back({name, file.second});
  }
  for (const auto& [name, file] : before)
    if (!after.count(name)) changes.Removed.push_back(name);
  changes.HostsAdded = HostsMissingFrom(next.Hosts, published->Hosts);
  changes.HostsRemoved = HostsMissingFrom(published->Hosts, next.Hosts);
  return changes;
}

std::string ChangesText(const ListChanges& changes, unsigned codePage) {
  std::string text = "revision " +
                     (changes.OldRevision ? std::to_string(*changes.OldRevision) : "none") +
                     " -> " + std::to_string(changes.NewRevision) + "\n";
  // Labels are padded to nine characters so that the names line up.
  const auto lines = [&](const char* what, const std::vector<std::string>& names) {
    for (const std::string& name : names) text += what + Readable(name, codePage) + "\n";
  };
  lines("added    ", changes.Added);
  lines("changed  ", changes.Changed);
  lines("removed  ", changes.Removed);
  for (const ListChanges::Move& move : changes.Moved)
    text += "moved    " + Readable(move.Name, codePage) + " to " +
            (move.ToCritical ? "files_critical" : "files_normal") + "\n";
  if (changes.OldSelf != changes.NewSelf) {
    // The entries differ here, so without NewSelf there must be an OldSelf to name.
    if (!changes.NewSelf)
      text += "self     removed (was " + Readable(changes.OldSelf->Name, codePage) + ")\n";
    else
      text += std::string("self     ") + (changes.OldSelf ? "changed " : "added ") +
              Readable(changes.NewSelf->Name, codePage) + "\n";
  }
  for (const HostEntry& host : changes.HostsAdded)
    text += "host +   " + host.Address + " " + host.Name + "\n";
  for (const HostEntry& host : changes.HostsRemoved)
    text += "host -   " + host.Address + " " + host.Name + "\n";
  if (changes.OldModHosts != changes.NewModHosts)
    text += std::string("ModHosts ") + (changes.OldModHosts ? "1" : "0") + " -> " +
            (changes.NewModHosts ? "1" : "0") + "\n";
  return text;
}

JsonValue ChangesJson(const ListChanges& changes, unsigned codePage) {
  JsonValue moved = JsonValue::array();
  for (const ListChanges::Move& move : changes.Moved)
    moved.push_back({{"name", Readable(move.Name, codePage)},
                     {"to", move.ToCritical ? "files_critical" : "files_normal"}});
  // Under "self", old and new give names alone, so "changed" carries the result of comparing the
  // entries themselves.
  return {
      {"revision",
       {{"old", changes.OldRevision ? JsonValue(*changes.OldRevision) : JsonValue()},
        {"new", changes.NewRevision}}},
      {"added", ReadableNames(changes.Added, codePage)},
      {"changed", ReadableNames(changes.Changed, codePage)},
      {"removed", ReadableNames(changes.Removed, codePage)},
      {"moved", moved},
      {"self",
       {{"old", SelfJson(changes.OldSelf, codePage)},
        {"new", SelfJson(changes.NewSelf, codePage)},
        {"changed", changes.OldSelf != changes.NewSelf}}},
      {"hosts",
       {{"added", HostsJson(changes.HostsAdded)}, {"removed", HostsJson(changes.HostsRemoved)}}},
      {"modHosts", {{"old", changes.OldModHosts}, {"new", changes.NewModHosts}}}};
}
