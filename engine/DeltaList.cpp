#include "engine/DeltaList.h"

#include <optional>
#include <string_view>

#include "util/Misc.h"
#include "util/Numbers.h"

namespace {

bool IsLowerHex(std::string_view text, size_t digits) {
  if (text.size() != digits) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A size of 1 to 2^31 - 1 bytes in plain decimal digits; false for anything else.
bool ReadSize(std::string_view text, int32_t& size) {
  const std::optional<int32_t> value = ParseInteger<int32_t>(text);
  if (!value || *value <= 0) return false;
  size = *value;
  return true;
}

}  // namespace

// Each line is "<new md5>|<base md5>|<size>|<blake2b>". Deltas only save bytes, so a line that
// does not read as one is skipped: the entry it was meant for comes as its package. A second line
// for the same pair is skipped as well, as the list reader keeps only the first of a name.
TDeltaList::TDeltaList(const TStringList& section) {
  for (const std::string& line : section) {
    const TStringList fields = SplitFields(line, "|");
    TDelta delta;
    if (fields.Count() != 4 || !IsLowerHex(fields[3], 32) || !IsLowerHex(fields[2], 32) ||
        fields[3] == fields[2] || !ReadSize(fields[1], delta.Size) || !IsLowerHex(fields[0], 64))
      continue;
    delta.NewDigest = fields[3];
    delta.BaseDigest = fields[2];
    delta.Blake2b = fields[0];
    Deltas.try_emplace({delta.NewDigest, delta.BaseDigest}, delta);
  }
}

const TDelta* TDeltaList::Find(const std::string& newDigest, const std::string& baseDigest) const {
  const auto found = Deltas.find({newDigest, baseDigest});
  return found == Deltas.end() ? nullptr : &found->second;
}

std::string DeltaName(const TDelta& delta) {
  return "deltas\\" + delta.NewDigest + "-" + delta.BaseDigest + ".gpd";
}
