#include "util/NewsNavigation.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "util/Ascii.h"
#include "util/Numbers.h"

namespace {

struct Origin {
  std::string Scheme;  // "http" or "https"
  std::string Host;    // in lower case; an IPv6 address in its brackets
  unsigned Port;
  bool operator==(const Origin&) const = default;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetterOrDigit(char c) {
  return IsDigit(c) || (AsciiLower(c) >= 'a' && AsciiLower(c) <= 'z');
}

// Whether url may be handed on as it is: printable ASCII without spaces, quotes, angle brackets
// or backslashes (which browsers read as slashes, and which a command line would split at).
bool IsPlain(std::string_view url) {
  for (const char c : url)
    if (c <= ' ' || c >= 0x7f || c == '"' || c == '\\' || c == '<' || c == '>') return false;
  return !url.empty();
}

// The scheme, host and port of an absolute http or https URL with a host of letters, digits, "-",
// "." and "_" (or an IPv6 address in brackets) and no user name; none for anything else.
std::optional<Origin> HttpOrigin(std::string_view url) {
  if (!IsPlain(url)) return std::nullopt;
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  Origin origin{AsciiLower(url.substr(0, colon)), "", 0};
  if (origin.Scheme != "http" && origin.Scheme != "https") return std::nullopt;
  origin.Port = origin.Scheme == "http" ? 80 : 443;
  if (url.substr(colon + 1, 2) != "//") return std::nullopt;
  std::string_view authority = url.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return std::nullopt;  // a user name
  size_t hostEnd;
  if (authority.starts_with('[')) {
    hostEnd = authority.find(']');
    if (hostEnd == std::string_view::npos || hostEnd == 1) return std::nullopt;
    for (const char c : authority.substr(1, hostEnd - 1))
      if (!IsDigit(c) && !(AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f') && c != ':' && c != '.')
        return std::nullopt;
    ++hostEnd;
  } else {
    hostEnd = std::min(authority.find(':'), authority.size());
    if (hostEnd == 0) return std::nullopt;
    for (const char c : authority.substr(0, hostEnd))
      if (!IsLetterOrDigit(c) && c != '-' && c != '.' && c != '_') return std::nullopt;
  }
  origin.Host = AsciiLower(authority.substr(0, hostEnd));
  const std::string_view rest = authority.substr(hostEnd);
  if (rest.empty()) return origin;
  const std::string_view port = rest.substr(1);
  if (rest[0] != ':' || port.size() > 5) return std::nullopt;
  if (port.empty()) return origin;  // "host:" is the scheme's own port
  const std::optional<uint16_t> number = ParseInteger<uint16_t>(port);
  if (!number || *number == 0) return std::nullopt;
  origin.Port = *number;
  return origin;
}

}  // namespace

NewsNavigation RouteNewsNavigation(std::string_view url, std::string_view newsUrl) {
  if (AsciiLower(url) == "about:blank") return NewsNavigation::Blank;
  const std::optional<Origin> origin = HttpOrigin(url);
  if (!origin) return NewsNavigation::Drop;
  return origin == HttpOrigin(newsUrl) ? NewsNavigation::Show : NewsNavigation::OpenInBrowser;
}
