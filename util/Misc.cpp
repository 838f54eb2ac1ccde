#include "util/Misc.h"

#include <array>
#include <vector>

#include "platform/codepage.h"
#include "platform/process.h"
#include "util/Exceptions.h"

TStringList SplitFields(const std::string& line, const std::string& delimiters) {
  // A delimiter counts only as a whole character: in a double-byte code page the byte after a
  // lead byte is part of that character, so the line is scanned from its start to find the cuts.
  std::vector<size_t> cuts;
  for (size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (platform::IsLeadByte(byte)) {
      ++i;
    } else if (delimiters.find(static_cast<char>(byte)) != std::string::npos) {
      cuts.push_back(i);
    }
  }
  TStringList fields;
  size_t end = line.size();
  for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
    if (end > *cut + 1) fields.Add(line.substr(*cut + 1, end - *cut - 1));
    end = *cut;
  }
  if (end > 0) fields.Add(line.substr(0, end));
  return fields;
}

int FindText(int start, const std::string& text, const std::string& pattern) {
  const int m = static_cast<int>(pattern.size());
  const int n = static_cast<int>(text.size());
  if (m == 0 || start < 1) return 0;
  auto at = [](const std::string& s, int pos) { return static_cast<unsigned char>(s[pos - 1]); };
  std::array<int, 256> shift;
  shift.fill(m);
  for (int k = m; k >= 1; --k) {
    if (shift[at(pattern, k)] == m) shift[at(pattern, k)] = m - k;
  }
  const unsigned char last = at(pattern, m);
  // start + m - 1 in 64 bits: a start near INT_MAX must not wrap around.
  for (long long i = static_cast<long long>(start) + m - 1; i <= n;) {
    const int pos = static_cast<int>(i);
    const unsigned char byte = at(text, pos);
    if (byte != last) {
      i += shift[byte];
      continue;
    }
    int k = m - 1;
    while (k >= 1 && at(pattern, k) == at(text, pos - m + k)) --k;
    if (k == 0) return pos - m + 1;
    ++i;
  }
  return 0;
}

std::string ReplaceAll(const std::string& source, const std::string& oldText,
                       const std::string& newText) {
  std::string result;
  int from = 1;
  for (int p; (p = FindText(from, source, oldText)) != 0;) {
    result.append(source, static_cast<size_t>(from - 1), static_cast<size_t>(p - from));
    result += newText;
    from = p + static_cast<int>(oldText.size());
  }
  result.append(source, static_cast<size_t>(from - 1));
  return result;
}

std::string Trim(const std::string& line) {
  size_t first = 0;
  size_t last = line.size();
  while (first < last && static_cast<unsigned char>(line[first]) <= 0x20) ++first;
  while (last > first && static_cast<unsigned char>(line[last - 1]) <= 0x20) --last;
  return line.substr(first, last - first);
}

int32_t StrToInt(const std::string& text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  int64_t value = 0;
  const size_t firstDigit = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{INT32_MAX} + 1) break;
  }
  if (i == firstDigit || i != text.size() || value > int64_t{INT32_MAX} + negative)
    throw EConvertError("'" + text + "' is not a valid integer value");
  return static_cast<int32_t>(negative ? -value : value);
}

bool TryStrToInt(const std::string& text, int32_t& value) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  int base = 10;
  if (text.compare(i, 1, "$") == 0) {
    base = 16;
    i += 1;
  } else if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return false;
  const uint64_t limit = base == 16 ? UINT32_MAX : uint64_t{INT32_MAX} + negative;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (magnitude > limit) return false;
  }
  const auto bits = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
  value = static_cast<int32_t>(bits);
  return true;
}

bool StrToBool(const std::string& text) {
  int32_t number;
  if (TryStrToInt(text, number)) return number != 0;
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "true") return true;
  if (lower == "false") return false;
  throw EConvertError("'" + text + "' is not a valid boolean value");
}

void RunProgram(const std::string& path) {
  const std::string folder = path.substr(0, path.find_last_of("\\:") + 1);
  if (!platform::SetCurrentFolder(folder))
    throw EInOutError("Cannot make \"" + folder + "\" the current folder");
  platform::StartProgram(path);
}
