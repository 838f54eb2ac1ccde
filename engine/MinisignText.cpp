/*
 * Splits minisign's text into lines and turns its base64 and little-endian fields into bytes and
 * numbers. Decode goes through DecodeInto, so both accept the same text. The views that Lines
 * returns point into the caller's text, which must outlive them.
 */
#include "engine/MinisignText.h"

#include <sodium.h>

#include <cstring>

#include "engine/Minisign.h"

namespace minisign {

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // After a last line without a line end this is size + 1, which still ends the loop.
    start = end + 1;
  }
  return lines;
}

bool StartsWith(std::string_view text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::vector<uint8_t> Decode(std::string_view text, size_t size, const std::string& what) {
  std::vector<uint8_t> bytes(size);
  DecodeInto(text, bytes.data(), size, what);
  return bytes;
}

void DecodeInto(std::string_view text, uint8_t* bytes, size_t size, const std::string& what) {
  size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at a foreign character without failing, so end must be
  // compared as well.
  if (sodium_base642bin(bytes, size, text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size() || length != size)
    throw ESignatureError(what + " is not " + std::to_string(size) + " bytes of base64");
}

std::string Encode(const uint8_t* data, size_t size) {
  std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating zero
  return text;
}

uint64_t LittleEndian(const uint8_t* bytes) {
  uint64_t value = 0;
  // The last byte goes in first and ends highest: 01 02 and six zeros give 0x0201.
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace minisign
