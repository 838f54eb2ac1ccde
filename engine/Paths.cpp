#include "engine/Paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// A port number: a digit, or a superscript one, two or three in Windows-1252 (B9h, B2h, B3h),
// which Windows reads as the digit.
bool IsPortNumber(char c) {
  return (c >= '0' && c <= '9') ||
         std::string_view("\xB9\xB2\xB3").find(c) != std::string_view::npos;
}

bool IsSafeSegment(std::string_view segment) {
  if (segment == "..") return false;
  if (!segment.empty() && (segment.back() == '.' || segment.back() == ' ')) return false;
  return !IsDeviceName(segment);
}

}  // namespace

bool IsDeviceName(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static constexpr std::array<std::string_view, 4> kNames = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view device : kNames)
    if (EqualsIgnoringCase(base, device)) return true;
  if (base.size() != 4 || !IsPortNumber(base[3])) return false;
  return EqualsIgnoringCase(base.substr(0, 3), "COM") ||
         EqualsIgnoringCase(base.substr(0, 3), "LPT");
}

bool IsPlainRelativePath(const std::string& path) {
  if (path.empty() || path[0] == '\\' || path[0] == '/') return false;
  if (path.find(':') != std::string::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find_first_of("\\/", start);
    if (!IsSafeSegment(std::string_view(path).substr(start, end - start))) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 32 || byte == 127) return false;
    if (std::string_view("\"'\\/:*?<>|&^%!();,=").find(c) != std::string_view::npos) return false;
  }
  return IsSafeSegment(name);
}
