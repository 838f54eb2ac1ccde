#pragma once

#include <cstdint>

// A delta turns one file (the base) into another (the new file). It is a fixed header followed by
// two bzip2 streams, each a single stream filling its extent exactly:
//
//   offset  size  field
//        0     8  magic "GPDELTA\x1a"
//        8     4  version, 1 (little-endian, as every number here)
//       12     4  zero
//       16     8  size of the base in bytes
//       24     8  size of the new file in bytes
//       32     8  length of the compressed operations stream
//       40     8  length of the compressed literals stream
//       48        the operations stream, then the literals stream, then nothing
//
// The operations stream, decompressed, is a sequence of operations that build the new file from
// its first byte to its last. Each starts with a varint (LEB128, at most 10 bytes) n:
//   n even: copy n/2 bytes from the base; a zigzag varint follows, the distance from the end of
//           the previous copy (0 at the start) to where this copy starts in the base;
//   n odd:  insert (n-1)/2 bytes taken in order from the literals stream.
// Lengths are never 0. The operations end exactly when the new file is complete, and the
// literals stream holds exactly the inserted bytes. A patcher therefore reads the base mostly in
// order and holds two decompressors and a few buffers, whatever the sizes.
namespace delta {

inline constexpr char kMagic[8] = {'G', 'P', 'D', 'E', 'L', 'T', 'A', '\x1a'};
inline constexpr uint32_t kVersion = 1;
inline constexpr int64_t kHeaderSize = 48;
// The longest varint: ten groups of seven bits hold 64.
inline constexpr int kMaxVarintBytes = 10;

}  // namespace delta
