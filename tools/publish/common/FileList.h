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
};

// The list's text: CR LF line ends, no byte order mark, empty sections left out.
std::string ListText(const FileList& list);
