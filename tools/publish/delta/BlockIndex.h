#pragma once

#include <cstdint>
#include <vector>

#include "tools/publish/delta/FileWindow.h"

// A polynomial hash of the last Width bytes, moved one byte at a time.
class TRollingHash {
 public:
  explicit TRollingHash(int32_t width);

  // The hash of width bytes from bytes on.
  uint64_t Of(const uint8_t* bytes) const;
  // The hash once the window drops out and takes in.
  uint64_t Roll(uint64_t hash, uint8_t out, uint8_t in) const {
    return hash * kFactor + in - out * OutFactor;
  }

 private:
  static constexpr uint64_t kFactor = 0x100000001b3;
  int32_t Width;
  uint64_t OutFactor;  // kFactor to the power Width
};

// Where the blocks of a file start, by the hash of their bytes: the file cut into blocks of a
// fixed size from its start, the last partial block left out. Of blocks with the same bytes the
// first is kept.
class TBlockIndex {
 public:
  // Reads the whole file through base. Raises EInOutError.
  TBlockIndex(TFileWindow& base, const TRollingHash& hash, int32_t blockBytes);

  // The offset of a block whose bytes may have hash (to be checked), or -1.
  int64_t Find(uint64_t hash) const;

 private:
  struct TSlot {
    uint32_t Check = 0;
    uint32_t BlockPlusOne = 0;  // 0: empty
  };

  void Add(uint64_t hash, uint32_t block);

  int32_t BlockBytes;
  int Shift;  // 64 less the bits of a slot's number
  std::vector<TSlot> Slots;
};

// The size of the blocks for a base of baseSize bytes: 32, larger for a base of over 512 MiB so
// that the index stays within 256 MiB.
int32_t BlockBytesFor(int64_t baseSize);
