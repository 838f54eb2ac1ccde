/*
 * Builds small deltas for the tests, with the list line and the served name that belong to them. A
 * delta is a header of little-endian numbers followed by two parts compressed separately: the
 * operations and the literal bytes they insert.
 */
#include "tests/TestDeltas.h"

#include <cstdint>

#include "engine/Blake2b.h"
#include "engine/DeltaFormat.h"
#include "tests/TestFiles.h"

namespace {

// Seven bits a byte, lowest first, with the top bit set on all but the last: 300 becomes ac 02.
std::string Varint(uint64_t value) {
  std::string bytes;
  for (; value >= 0x80; value >>= 7) bytes += static_cast<char>((value & 0x7f) | 0x80);
  return bytes + static_cast<char>(value);
}

std::string LittleEndian(uint64_t value, int bytes) {
  std::string text;
  for (int i = 0; i < bytes; ++i, value >>= 8) text += static_cast<char>(value & 0xff);
  return text;
}

}  // namespace

// The lowest bit of an operation's number tells an insert (1) from a copy (0), and the rest is the
// length. For base "abcd" and content "abxy" the operations are 4, 0, 5 and the literals "xy".
std::string MakeTestDelta(const std::string& base, const std::string& content) {
  size_t same = 0;
  while (same < base.size() && same < content.size() && base[same] == content[same]) ++same;
  std::string operations;
  if (same > 0) operations += Varint(same * 2) + Varint(0);  // a copy from the base's start
  if (same < content.size()) operations += Varint((content.size() - same) * 2 + 1);
  const std::string packedOperations = Compress(operations);
  const std::string packedLiterals = Compress(content.substr(same));
  return std::string(delta::kMagic, sizeof delta::kMagic) + LittleEndian(delta::kVersion, 4) +
         LittleEndian(0, 4) + LittleEndian(base.size(), 8) + LittleEndian(content.size(), 8) +
         LittleEndian(packedOperations.size(), 8) + LittleEndian(packedLiterals.size(), 8) +
         packedOperations + packedLiterals;
}

std::string Blake2bHex(const std::string& bytes) {
  TBlake2b hash;
  hash.Update(bytes.data(), bytes.size());
  return hash.FinalHex();
}

std::string DeltaLine(const std::string& base, const std::string& content,
                      const std::string& delta) {
  return Md5Hex(content) + "|" + Md5Hex(base) + "|" + std::to_string(delta.size()) + "|" +
         Blake2bHex(delta);
}

std::string DeltaServedName(const std::string& base, const std::string& content) {
  return "deltas/" + Md5Hex(content) + "-" + Md5Hex(base) + ".gpd";
}
