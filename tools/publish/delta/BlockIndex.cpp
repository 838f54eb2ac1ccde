#include "tools/publish/delta/BlockIndex.h"

#include <algorithm>

#include "util/Exceptions.h"

namespace {

constexpr int32_t kSmallestBlock = 32;
constexpr int64_t kMostBlocks = int64_t{1} << 24;
constexpr int32_t kReadBytes = 1 << 20;  // read at once while indexing

// Spreads the bits of a polynomial hash (whose low bits depend on few input bits) over the word.
uint64_t Mix(uint64_t hash) {
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccd;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53;
  return hash ^ (hash >> 33);
}

}  // namespace

TRollingHash::TRollingHash(int32_t width) : Width(width), OutFactor(1) {
  for (int32_t i = 0; i < width; ++i) OutFactor *= kFactor;
}

uint64_t TRollingHash::Of(const uint8_t* bytes) const {
  uint64_t hash = 0;
  for (int32_t i = 0; i < Width; ++i) hash = hash * kFactor + bytes[i];
  return hash;
}

int32_t BlockBytesFor(int64_t baseSize) {
  int32_t blockBytes = kSmallestBlock;
  while (baseSize / blockBytes > kMostBlocks) blockBytes *= 2;
  return blockBytes;
}

// Open addressing at most half full: a slot's number is the top bits of the mixed hash, the low
// 32 bits tell blocks in neighbouring slots apart, so that a match is rarely checked in vain.
TBlockIndex::TBlockIndex(TFileWindow& base, const TRollingHash& hash, int32_t blockBytes)
    : BlockBytes(blockBytes) {
  const int64_t blocks = base.Size() / blockBytes;
  if (blocks >= int64_t{1} << 32) throw EInOutError("The base of a delta is too large");
  int bits = 10;
  while ((int64_t{1} << bits) < 2 * blocks) ++bits;
  Shift = 64 - bits;
  Slots.resize(size_t{1} << bits);
  const int64_t readBlocks = kReadBytes / blockBytes;
  for (int64_t first = 0; first < blocks; first += readBlocks) {
    const int64_t count = std::min(readBlocks, blocks - first);
    const uint8_t* bytes = base.At(first * blockBytes, static_cast<int32_t>(count * blockBytes));
    for (int64_t i = 0; i < count; ++i)
      Add(Mix(hash.Of(bytes + i * blockBytes)), static_cast<uint32_t>(first + i));
  }
}

void TBlockIndex::Add(uint64_t hash, uint32_t block) {
  const auto check = static_cast<uint32_t>(hash);
  const size_t mask = Slots.size() - 1;
  for (size_t slot = hash >> Shift;; slot = (slot + 1) & mask) {
    if (Slots[slot].BlockPlusOne == 0) {
      Slots[slot] = {check, block + 1};
      return;
    }
    if (Slots[slot].Check == check) return;
  }
}

int64_t TBlockIndex::Find(uint64_t rolling) const {
  const uint64_t hash = Mix(rolling);
  const auto check = static_cast<uint32_t>(hash);
  const size_t mask = Slots.size() - 1;
  for (size_t slot = hash >> Shift; Slots[slot].BlockPlusOne != 0; slot = (slot + 1) & mask)
    if (Slots[slot].Check == check) return int64_t{Slots[slot].BlockPlusOne - 1} * BlockBytes;
  return -1;
}
