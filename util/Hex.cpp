#include "util/Hex.h"

#include <sodium.h>

std::string ToHex(const void* bytes, size_t size) {
  std::string hex(size * 2 + 1, '\0');  // with room for the NUL it ends with
  sodium_bin2hex(hex.data(), hex.size(), static_cast<const unsigned char*>(bytes), size);
  hex.pop_back();
  return hex;
}

// Without a place to stop at, libsodium refuses anything but pairs of digits.
std::optional<std::string> FromHex(std::string_view hex) {
  std::string bytes(hex.size() / 2, '\0');
  size_t length = 0;
  if (sodium_hex2bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), hex.data(),
                     hex.size(), nullptr, &length, nullptr) != 0 ||
      length != bytes.size())
    return std::nullopt;
  return bytes;
}
