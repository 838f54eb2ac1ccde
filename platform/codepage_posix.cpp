#include <iconv.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/codepage.h"

namespace platform {

namespace {

const unsigned kUtf8 = 65001;

// Names of the Windows code pages in iconv, e.g. "CP1252".
std::string IconvName(unsigned codePage) { return "CP" + std::to_string(codePage); }

struct IconvCloser {
  void operator()(void* descriptor) const { iconv_close(static_cast<iconv_t>(descriptor)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle OpenIconv(const std::string& to, const std::string& from) {
  iconv_t descriptor = iconv_open(to.c_str(), from.c_str());
  if (descriptor == reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1))) return nullptr;
  return IconvHandle(descriptor);
}

// All of in converted, or false: iconv without "//TRANSLIT" stops at a character that the
// target cannot hold, and a nonzero count of irreversible conversions means an inexact one.
bool Convert(const std::string& to, const std::string& from, const std::string& in,
             std::string& out) {
  const IconvHandle handle = OpenIconv(to, from);
  if (!handle) return false;
  std::string buffer(in.size() * 4 + 8, '\0');  // room for the widest result of any byte
  char* inPointer = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char* outPointer = buffer.data();
  size_t outLeft = buffer.size();
  auto* descriptor = static_cast<iconv_t>(handle.get());
  if (iconv(descriptor, &inPointer, &inLeft, &outPointer, &outLeft) != 0 || inLeft != 0)
    return false;
  if (iconv(descriptor, nullptr, nullptr, &outPointer, &outLeft) != 0) return false;
  buffer.resize(buffer.size() - outLeft);
  out = std::move(buffer);
  return true;
}

}  // namespace

// Native builds treat text as single-byte.
bool IsLeadByte(unsigned char) { return false; }

bool IsKnownCodePage(unsigned codePage) {
  return OpenIconv(IconvName(codePage), "UTF-8") != nullptr;
}

// Names here are UTF-8.
bool ToCodePage(const std::string& text, unsigned codePage, std::string& encoded) {
  return Convert(IconvName(codePage), "UTF-8", text, encoded);
}

bool FromCodePage(const std::string& encoded, unsigned codePage, std::string& text) {
  return Convert("UTF-8", IconvName(codePage), encoded, text);
}

bool ToUtf8(const std::string& encoded, unsigned codePage, std::string& utf8) {
  // From UTF-8 to itself iconv still checks the input.
  return Convert("UTF-8", codePage == kUtf8 ? "UTF-8" : IconvName(codePage), encoded, utf8);
}

unsigned AnsiCodePage() { return kUtf8; }

bool PathToText(const std::filesystem::path& path, std::string& text) {
  text = path.native();
  return true;
}

std::filesystem::path TextToPath(const std::string& text) { return std::filesystem::path(text); }

}  // namespace platform
