/*
 * Matches relative paths against wildcard patterns on two levels: MatchFrom walks the segments and
 * calls MatchSegment for the characters within one. A TGlob splits its pattern once, when built,
 * and each path anew in Matches.
 */
#include "tools/publish/build/Glob.h"

#include <string_view>

#include "util/Ascii.h"

namespace {

std::vector<std::string> SplitSegments(const std::string& path) {
  std::vector<std::string> segments;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find_first_of("/\\", start);
    // Empty segments are dropped, so "a//b/" splits like "a/b"; the second test covers a path that
    // ends in a separator.
    if (end != start && start < path.size()) segments.push_back(path.substr(start, end - start));
    if (end == std::string::npos) return segments;
    start = end + 1;
  }
}

bool SameLetter(char a, char b) { return AsciiLower(a) == AsciiLower(b); }

// Wildcard match of one segment; on a mismatch after a "*", the "*" takes one more character.
bool MatchSegment(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t starAt = std::string_view::npos, resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (starAt != std::string_view::npos) {
      // Going back to the latest "*" is enough: "*ab" on "aab" fails at the second "a", then
      // restarts there and matches.
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool MatchFrom(const std::vector<std::string>& pattern, size_t p,
               const std::vector<std::string>& path, size_t n) {
  if (p == pattern.size()) return n == path.size();
  if (pattern[p] == "**") {
    for (size_t skip = n; skip <= path.size(); ++skip)
      if (MatchFrom(pattern, p + 1, path, skip)) return true;
    return false;
  }
  return n < path.size() && MatchSegment(pattern[p], path[n]) &&
         MatchFrom(pattern, p + 1, path, n + 1);
}

}  // namespace

TGlob::TGlob(const std::string& pattern) : Text(pattern), Segments(SplitSegments(pattern)) {}

bool TGlob::Matches(const std::string& path) const {
  return MatchFrom(Segments, 0, SplitSegments(path), 0);
}
