#include "util/Misc.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/process.h"
#include "util/Ascii.h"
#include "util/Exceptions.h"
#include "util/Numbers.h"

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

namespace {

// The signed 32-bit integer that text spells: an optional "+" or "-", then the digits of the
// number's magnitude, hexadecimal after "$", "0x" or "0X" when hex is allowed. Hexadecimal takes
// up to eight digits, the bits of the number; decimal stops at the 32-bit range.
std::optional<int32_t> SignedInteger(std::string_view text, bool hex) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  int base = 10;
  for (const std::string_view prefix : {"$", "0x", "0X"}) {
    if (hex && text.starts_with(prefix)) {
      text.remove_prefix(prefix.size());
      base = 16;
      break;
    }
  }
  // Unsigned, so that no second sign is taken.
  const std::optional<uint32_t> magnitude = ParseInteger<uint32_t>(text, base);
  const uint32_t largest = base == 16 ? UINT32_MAX : uint32_t{INT32_MAX} + negative;
  if (!magnitude || *magnitude > largest) return std::nullopt;
  return static_cast<int32_t>(negative ? 0 - *magnitude : *magnitude);
}

}  // namespace

int32_t StrToInt(const std::string& text) {
  const std::optional<int32_t> value = SignedInteger(text, false);
  if (!value) throw EConvertError("'" + text + "' is not a valid integer value");
  return *value;
}

bool TryStrToInt(const std::string& text, int32_t& value) {
  const std::optional<int32_t> number = SignedInteger(text, true);
  if (number) value = *number;
  return number.has_value();
}

bool StrToBool(const std::string& text) {
  int32_t number;
  if (TryStrToInt(text, number)) return number != 0;
  const std::string lower = AsciiLower(text);
  if (lower == "true") return true;
  if (lower == "false") return false;
  throw EConvertError("'" + text + "' is not a valid boolean value");
}

std::string FolderOf(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? "." : path.substr(0, separator);
}

void RunProgram(const std::string& path) {
  if (!platform::StartProgramInItsFolder(path))
    throw EInOutError("Cannot make \"" + platform::FolderOfProgram(path) + "\" the current folder");
}
