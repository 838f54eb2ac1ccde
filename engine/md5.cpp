/*
 * Computes MD5 digests of memory fed in pieces and of whole files. Update keeps an unfinished
 * 64-byte block in Pending and hands whole blocks to Transform, which folds each into the four
 * State words. Final sends the padding and the length through Update too, then copies State out. A
 * context serves one message, since Final leaves its padding in State and Length.
 */
#include "engine/md5.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/system.h"
#include "util/Hex.h"

static_assert(std::endian::native == std::endian::little, "MD5 words are read as they lie");

namespace {

// Views of 16 MiB: small enough to find room for in a 32-bit address space, large enough that
// mapping costs nothing next to hashing.
constexpr size_t kViewBytes = size_t{16} << 20;

// Copied rather than cast, because Update passes on the caller's memory, which may lie at any
// alignment.
inline uint32_t Word(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// The four rounds' functions, written so that the least work waits for b, the value the step
// before has just computed: G's two halves are disjoint, so adding them equals or-ing them.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) (((x) & (z)) + ((y) & ~(z)))
#define MD5_H(x, y, z) ((x) ^ ((y) ^ (z)))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// One step changes only a: a = b + rotl(a + f(b, c, d) + x + t, s), modulo 2^32.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  a += (x) + (t);                        \
  a += f(b, c, d);                       \
  a = std::rotl(a, s) + (b)

}  // namespace

void TMD5Context::Transform(const uint8_t* blocks, size_t count) {
  uint32_t a = State[0], b = State[1], c = State[2], d = State[3];
  for (; count > 0; --count, blocks += 64) {
    const uint32_t x0 = Word(blocks), x1 = Word(blocks + 4), x2 = Word(blocks + 8),
                   x3 = Word(blocks + 12), x4 = Word(blocks + 16), x5 = Word(blocks + 20),
                   x6 = Word(blocks + 24), x7 = Word(blocks + 28), x8 = Word(blocks + 32),
                   x9 = Word(blocks + 36), x10 = Word(blocks + 40), x11 = Word(blocks + 44),
                   x12 = Word(blocks + 48), x13 = Word(blocks + 52), x14 = Word(blocks + 56),
                   x15 = Word(blocks + 60);
    // Kept for the end of the block, where they are added to the result of its 64 steps.
    const uint32_t aa = a, bb = b, cc = c, dd = d;

    // The arguments turn by one place each step, so the value just computed is the next step's b,
    // and four steps change each of the four once.
    MD5_STEP(MD5_F, a, b, c, d, x0, 0xd76aa478, 7);
    MD5_STEP(MD5_F, d, a, b, c, x1, 0xe8c7b756, 12);
    MD5_STEP(MD5_F, c, d, a, b, x2, 0x242070db, 17);
    MD5_STEP(MD5_F, b, c, d, a, x3, 0xc1bdceee, 22);
    MD5_STEP(MD5_F, a, b, c, d, x4, 0xf57c0faf, 7);
    MD5_STEP(MD5_F, d, a, b, c, x5, 0x4787c62a, 12);
    MD5_STEP(MD5_F, c, d, a, b, x6, 0xa8304613, 17);
    MD5_STEP(MD5_F, b, c, d, a, x7, 0xfd469501, 22);
    MD5_STEP(MD5_F, a, b, c, d, x8, 0x698098d8, 7);
    MD5_STEP(MD5_F, d, a, b, c, x9, 0x8b44f7af, 12);
    MD5_STEP(MD5_F, c, d, a, b, x10, 0xffff5bb1, 17);
    MD5_STEP(MD5_F, b, c, d, a, x11, 0x895cd7be, 22);
    MD5_STEP(MD5_F, a, b, c, d, x12, 0x6b901122, 7);
    MD5_STEP(MD5_F, d, a, b, c, x13, 0xfd987193, 12);
    MD5_STEP(MD5_F, c, d, a, b, x14, 0xa679438e, 17);
    MD5_STEP(MD5_F, b, c, d, a, x15, 0x49b40821, 22);

    // The rounds differ in word order too: this one starts at word 1 and goes on by 5 modulo 16
    // (1, 6, 11, 0, 5), the next starts at 5 and goes on by 3, the last at 0 by 7.
    MD5_STEP(MD5_G, a, b, c, d, x1, 0xf61e2562, 5);
    MD5_STEP(MD5_G, d, a, b, c, x6, 0xc040b340, 9);
    MD5_STEP(MD5_G, c, d, a, b, x11, 0x265e5a51, 14);
    MD5_STEP(MD5_G, b, c, d, a, x0, 0xe9b6c7aa, 20);
    MD5_STEP(MD5_G, a, b, c, d, x5, 0xd62f105d, 5);
    MD5_STEP(MD5_G, d, a, b, c, x10, 0x02441453, 9);
    MD5_STEP(MD5_G, c, d, a, b, x15, 0xd8a1e681, 14);
    MD5_STEP(MD5_G, b, c, d, a, x4, 0xe7d3fbc8, 20);
    MD5_STEP(MD5_G, a, b, c, d, x9, 0x21e1cde6, 5);
    MD5_STEP(MD5_G, d, a, b, c, x14, 0xc33707d6, 9);
    MD5_STEP(MD5_G, c, d, a, b, x3, 0xf4d50d87, 14);
    MD5_STEP(MD5_G, b, c, d, a, x8, 0x455a14ed, 20);
    MD5_STEP(MD5_G, a, b, c, d, x13, 0xa9e3e905, 5);
    MD5_STEP(MD5_G, d, a, b, c, x2, 0xfcefa3f8, 9);
    MD5_STEP(MD5_G, c, d, a, b, x7, 0x676f02d9, 14);
    MD5_STEP(MD5_G, b, c, d, a, x12, 0x8d2a4c8a, 20);

    MD5_STEP(MD5_H, a, b, c, d, x5, 0xfffa3942, 4);
    MD5_STEP(MD5_H, d, a, b, c, x8, 0x8771f681, 11);
    MD5_STEP(MD5_H, c, d, a, b, x11, 0x6d9d6122, 16);
    MD5_STEP(MD5_H, b, c, d, a, x14, 0xfde5380c, 23);
    MD5_STEP(MD5_H, a, b, c, d, x1, 0xa4beea44, 4);
    MD5_STEP(MD5_H, d, a, b, c, x4, 0x4bdecfa9, 11);
    MD5_STEP(MD5_H, c, d, a, b, x7, 0xf6bb4b60, 16);
    MD5_STEP(MD5_H, b, c, d, a, x10, 0xbebfbc70, 23);
    MD5_STEP(MD5_H, a, b, c, d, x13, 0x289b7ec6, 4);
    MD5_STEP(MD5_H, d, a, b, c, x0, 0xeaa127fa, 11);
    MD5_STEP(MD5_H, c, d, a, b, x3, 0xd4ef3085, 16);
    MD5_STEP(MD5_H, b, c, d, a, x6, 0x04881d05, 23);
    MD5_STEP(MD5_H, a, b, c, d, x9, 0xd9d4d039, 4);
    MD5_STEP(MD5_H, d, a, b, c, x12, 0xe6db99e5, 11);
    MD5_STEP(MD5_H, c, d, a, b, x15, 0x1fa27cf8, 16);
    MD5_STEP(MD5_H, b, c, d, a, x2, 0xc4ac5665, 23);

    MD5_STEP(MD5_I, a, b, c, d, x0, 0xf4292244, 6);
    MD5_STEP(MD5_I, d, a, b, c, x7, 0x432aff97, 10);
    MD5_STEP(MD5_I, c, d, a, b, x14, 0xab9423a7, 15);
    MD5_STEP(MD5_I, b, c, d, a, x5, 0xfc93a039, 21);
    MD5_STEP(MD5_I, a, b, c, d, x12, 0x655b59c3, 6);
    MD5_STEP(MD5_I, d, a, b, c, x3, 0x8f0ccc92, 10);
    MD5_STEP(MD5_I, c, d, a, b, x10, 0xffeff47d, 15);
    MD5_STEP(MD5_I, b, c, d, a, x1, 0x85845dd1, 21);
    MD5_STEP(MD5_I, a, b, c, d, x8, 0x6fa87e4f, 6);
    MD5_STEP(MD5_I, d, a, b, c, x15, 0xfe2ce6e0, 10);
    MD5_STEP(MD5_I, c, d, a, b, x6, 0xa3014314, 15);
    MD5_STEP(MD5_I, b, c, d, a, x13, 0x4e0811a1, 21);
    MD5_STEP(MD5_I, a, b, c, d, x4, 0xf7537e82, 6);
    MD5_STEP(MD5_I, d, a, b, c, x11, 0xbd3af235, 10);
    MD5_STEP(MD5_I, c, d, a, b, x2, 0x2ad7d2bb, 15);
    MD5_STEP(MD5_I, b, c, d, a, x9, 0xeb86d391, 21);

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  State[0] = a;
  State[1] = b;
  State[2] = c;
  State[3] = d;
}

void TMD5Context::Update(const void* data, size_t size) {
  auto bytes = static_cast<const uint8_t*>(data);
  size_t used = static_cast<size_t>(Length % 64);
  Length += size;
  if (used > 0) {
    // With 60 bytes pending, 10 new ones give take = 4: the block is full and transformed, and the
    // other 6 end up at the start of Pending. With 3 new ones only 63 are there, and the call
    // returns before Transform.
    const size_t take = std::min(size, 64 - used);
    std::memcpy(Pending + used, bytes, take);
    bytes += take;
    size -= take;
    if (used + take < 64) return;
    Transform(Pending, 1);
  }
  // Whole blocks straight from the caller's memory, without copying.
  Transform(bytes, size / 64);
  std::memcpy(Pending, bytes + size / 64 * 64, size % 64);
}

TMD5Digest TMD5Context::Final() {
  // Taken first, since both Update calls below add to Length.
  const uint64_t bits = Length * 8;
  static constexpr uint8_t kPadding[64] = {0x80};
  // Pads to 56 bytes past a block boundary, leaving 8 for the length: 0 pending bytes take 56, 55
  // take 1, and 56 take 64, the most there can be and the whole of kPadding.
  Update(kPadding, 1 + (119 - Length % 64) % 64);
  uint8_t lengthBytes[8];
  // Lowest byte first: a message of 3 bytes has 24 bits, stored as 24 and seven zeros.
  for (int i = 0; i < 8; ++i) lengthBytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  Update(lengthBytes, 8);
  TMD5Digest digest;
  // The length has just filled the last block, so nothing is pending; the words lie in memory in
  // the digest's byte order.
  std::memcpy(digest.data(), State, 16);
  return digest;
}

TMD5Digest FileDigest(const std::string& path) { return FileDigest(platform::RealSystem(), path); }

TMD5Digest FileDigest(platform::ISystem& system, const std::string& path) {
  TMD5Context context;
  // The digest depends on the views arriving in file order; when none arrives, it is that of empty
  // content.
  system.VisitFile(path, kViewBytes,
                   [&](const uint8_t* data, size_t size) { context.Update(data, size); });
  return context.Final();
}

std::string DigestToHex(const TMD5Digest& digest) { return ToHex(digest.data(), digest.size()); }
