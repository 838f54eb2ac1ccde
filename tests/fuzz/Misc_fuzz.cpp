// The text utilities against plain implementations of what they promise. Input: a pattern line
// (the searched text, the text replaced and a set of delimiters), a replacement line, then the
// text, line feeds and all.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "util/Misc.h"

namespace {

// The non-empty fields between delimiters, last field first.
std::vector<std::string> PlainSplit(const std::string& line, const std::string& delimiters) {
  std::vector<std::string> fields;
  std::string field;
  for (const char c : line) {
    if (delimiters.find(c) == std::string::npos) {
      field += c;
      continue;
    }
    if (!field.empty()) fields.insert(fields.begin(), field);
    field.clear();
  }
  if (!field.empty()) fields.insert(fields.begin(), field);
  return fields;
}

// The first position at or after start (from 1) where pattern stands in text, by trying each.
int PlainFind(int start, const std::string& text, const std::string& pattern) {
  for (size_t at = static_cast<size_t>(start) - 1; at + pattern.size() <= text.size(); ++at)
    if (text.compare(at, pattern.size(), pattern) == 0) return static_cast<int>(at) + 1;
  return 0;
}

std::string PlainReplace(const std::string& source, const std::string& oldText,
                         const std::string& newText) {
  if (oldText.empty()) return source;
  std::string result;
  size_t from = 0;
  for (size_t at; (at = source.find(oldText, from)) != std::string::npos;) {
    result += source.substr(from, at - from) + newText;
    from = at + oldText.size();
  }
  return result + source.substr(from);
}

std::string PlainTrim(const std::string& line) {
  std::string blanks;
  for (int c = 0; c <= 0x20; ++c) blanks += static_cast<char>(c);
  const size_t first = line.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

void CheckSplit(const std::string& line, const std::string& delimiters) {
  fuzz::Check(SplitFields(line, delimiters).Lines == PlainSplit(line, delimiters),
              "SplitFields differs");
}

void CheckFind(int start, const std::string& text, const std::string& pattern) {
  fuzz::Check(FindText(start, text, pattern) == PlainFind(start, text, pattern),
              "FindText differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzz::Parts(fuzz::Text(data, size), 3);
  const std::string& pattern = parts[0];
  const std::string& replacement = parts[1];
  const std::string& text = parts[2];

  CheckSplit(text, "|");
  CheckSplit(text, pattern);
  // Every start up to just past the end where the text is short, then a start beyond any text.
  if (!pattern.empty()) {
    const int lastStart = std::min<int>(static_cast<int>(text.size()) + 2, 64);
    for (int start = 1; start <= lastStart; ++start) CheckFind(start, text, pattern);
    CheckFind(INT_MAX, text, pattern);
  }
  fuzz::Check(ReplaceAll(text, pattern, replacement) == PlainReplace(text, pattern, replacement),
              "ReplaceAll differs");
  fuzz::Check(Trim(text) == PlainTrim(text), "Trim differs");
  return 0;
}
