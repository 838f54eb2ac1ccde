/*
 * Turns a listed name into a URL by converting it to UTF-8 and then encoding it byte by byte; base
 * is copied as it is.
 */
#include "engine/ServedUrl.h"

#include "platform/codepage.h"
#include "util/Ascii.h"
#include "util/Hex.h"

namespace {

bool IsUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

std::string ServedUrl(const std::string& base, const std::string& name, unsigned codePage) {
  std::string utf8;
  if (!platform::ToUtf8(name, codePage, utf8)) return {};
  std::string url = base;
  // In UTF-8 a "\" byte is always the separator, never part of a character.
  for (const unsigned char byte : utf8) {
    if (byte == '\\' || byte == '/') {
      url += '/';
    } else if (IsUnreserved(byte)) {
      url += static_cast<char>(byte);
    } else {
      // A character of several bytes gives several escapes: "é" is C3 A9 and becomes "%C3%A9",
      // while a space becomes "%20".
      url += '%' + AsciiUpper(ToHex(&byte, 1));
    }
  }
  return url;
}
