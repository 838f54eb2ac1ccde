#include "engine/HostAddress.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "util/Numbers.h"

namespace {

constexpr size_t kLongestHostName = 253;

// The number of 16-bit groups that part (groups between colons, the last one perhaps an IPv4
// address when lastMayBeIPv4) stands for; -1 when it is no such sequence. An empty part has none.
int GroupsIn(std::string_view part, bool lastMayBeIPv4) {
  if (part.empty()) return 0;
  int groups = 0;
  for (size_t start = 0;;) {
    const size_t end = part.find(':', start);
    const std::string_view group = part.substr(start, end - start);
    if (end == std::string_view::npos && lastMayBeIPv4 && group.find('.') != std::string_view::npos)
      return IsIPv4Address(group) ? groups + 2 : -1;
    if (group.size() > 4 || !ParseInteger<uint16_t>(group, 16)) return -1;
    ++groups;
    if (end == std::string_view::npos) return groups;
    start = end + 1;
  }
}

}  // namespace

bool IsIPv4Address(std::string_view text) {
  int parts = 0;
  for (size_t start = 0;;) {
    const size_t end = text.find('.', start);
    const std::string_view part = text.substr(start, end - start);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
    if (!ParseInteger<uint8_t>(part) || ++parts > 4) return false;
    if (end == std::string_view::npos) return parts == 4;
    start = end + 1;
  }
}

bool IsIPv6Address(std::string_view text) {
  const size_t gap = text.find("::");
  if (gap == std::string_view::npos) return GroupsIn(text, true) == 8;
  const std::string_view head = text.substr(0, gap), tail = text.substr(gap + 2);
  if (tail.find("::") != std::string_view::npos) return false;
  const int before = GroupsIn(head, false), after = GroupsIn(tail, true);
  // "::" stands for one group at least.
  return before >= 0 && after >= 0 && before + after <= 7;
}

bool IsHostName(std::string_view text) {
  return !text.empty() && text.size() <= kLongestHostName &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_' || c == '.';
         });
}
