#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system.h"

using TMD5Digest = std::array<uint8_t, 16>;

// The MD5 message digest of RFC 1321, fed in pieces of any size.
class TMD5Context {
 public:
  void Update(const void* data, size_t size);
  TMD5Digest Final();

 private:
  void Transform(const uint8_t* blocks, size_t count);

  uint32_t State[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  uint64_t Length = 0;  // bytes fed so far
  uint8_t Pending[64] = {};
};

// Digest of the file's contents, read through system (the real one when none is given); a file
// that cannot be opened or mapped counts as empty.
TMD5Digest FileDigest(const std::string& path);
TMD5Digest FileDigest(platform::ISystem& system, const std::string& path);
// 32 lowercase hexadecimal digits.
std::string DigestToHex(const TMD5Digest& digest);
