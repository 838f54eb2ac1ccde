#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One line of a files section or of [self]: the name as the list writes it (the Windows code
// page's bytes, "\" between folders), the digest of the file and the size of its package.
struct ListEntry {
  std::string Name;
  std::string Md5;
  uint64_t PackageSize = 0;

  bool operator==(const ListEntry&) const = default;
};

// One line of [deltas]: the served file deltas\<NewMd5>-<BaseMd5>.gpd turns the file with the
// digest BaseMd5 into the file with NewMd5; its size and BLAKE2b-256 (64 lowercase hex digits).
struct DeltaEntry {
  std::string NewMd5;
  std::string BaseMd5;
  uint64_t Size = 0;
  std::string Blake2b;

  bool operator==(const DeltaEntry&) const = default;
  auto operator<=>(const DeltaEntry&) const = default;
};

struct HostEntry {
  std::string Address;
  std::string Name;

  bool operator==(const HostEntry&) const = default;
};

// The content of an update list "files.lst".
struct FileList {
  int32_t Revision = 0;
  bool ModHosts = false;
  std::vector<HostEntry> Hosts;
  std::optional<ListEntry> Self;
  std::vector<ListEntry> Critical;
  std::vector<ListEntry> Normal;
  std::vector<DeltaEntry> Deltas;  // in the order of their lines
};

// The served name of the delta, "deltas/<new md5>-<base md5>.gpd" ("/" between folders); the list
// writes it with "\".
std::string DeltaPath(const DeltaEntry& delta);
bool IsDeltaPath(const std::string& path);

// The list's text: CR LF line ends, no byte order mark, empty sections left out.
std::string ListText(const FileList& list);
