#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/publish/common/FileList.h"
#include "tools/publish/common/Json.h"

// What a publish changes in the served list, as an operator reads it.
struct ListChanges {
  std::optional<int32_t> OldRevision;  // none: nothing was published before
  int32_t NewRevision = 0;
  // Files of the files sections, by their listed names.
  std::vector<std::string> Added, Changed, Removed;
  // Files that stay but change section; ToCritical tells where each went.
  struct Move {
    std::string Name;
    bool ToCritical = false;
    bool operator==(const Move&) const = default;
  };
  std::vector<Move> Moved;
  std::optional<ListEntry> OldSelf, NewSelf;
  std::vector<HostEntry> HostsAdded, HostsRemoved;
  bool OldModHosts = false, NewModHosts = false;

  // Whether the files, the self entry and the hosts are as published (the revision aside).
  bool ContentUnchanged() const;
};

// The changes from published (nullptr: an empty folder) to next.
ListChanges CompareLists(const FileList* published, const FileList& next);
// One line per change ("added data/new.dat", "revision 3 -> 4"), names in UTF-8 read from the
// list's code page, "/" between folders.
std::string ChangesText(const ListChanges& changes, unsigned codePage);
// The same as one JSON object, for scripts.
JsonValue ChangesJson(const ListChanges& changes, unsigned codePage);
