#include <windows.h>

#include <array>

#include "platform/codepage.h"

namespace platform {

namespace {

bool Widen(const std::string& text, unsigned codePage, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<size_t>(length));
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(),
                             length) == length;
}

// Without WC_NO_BEST_FIT_CHARS a character missing from the code page would become a look-alike
// (or "?") silently; with it, the default character is used and reported instead.
bool Narrow(const std::wstring& wide, unsigned codePage, std::string& text) {
  text.clear();
  if (wide.empty()) return true;
  const int size = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  const int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr,
                                         0, nullptr, &usedDefault);
  if (length <= 0 || usedDefault) return false;
  text.resize(static_cast<size_t>(length));
  return WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, text.data(), length,
                             nullptr, &usedDefault) == length &&
         !usedDefault;
}

}  // namespace

bool IsLeadByte(unsigned char byte) {
  // Asked once per byte value: the code page does not change while the program runs.
  static const std::array<bool, 256> lead = [] {
    std::array<bool, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = IsDBCSLeadByte(static_cast<BYTE>(b)) != FALSE;
    return table;
  }();
  return lead[byte];
}

bool IsKnownCodePage(unsigned codePage) { return IsValidCodePage(codePage) != FALSE; }

// Names here are in the ANSI code page, as the "A" functions take them.
bool ToCodePage(const std::string& text, unsigned codePage, std::string& encoded) {
  std::wstring wide;
  return Widen(text, CP_ACP, wide) && Narrow(wide, codePage, encoded);
}

bool FromCodePage(const std::string& encoded, unsigned codePage, std::string& text) {
  std::wstring wide;
  return Widen(encoded, codePage, wide) && Narrow(wide, CP_ACP, text);
}

bool ToUtf8(const std::string& encoded, unsigned codePage, std::string& utf8) {
  std::wstring wide;
  if (!Widen(encoded, codePage, wide)) return false;
  utf8.clear();
  if (wide.empty()) return true;
  // UTF-8 takes no best-fit flag and reports no default character: it holds every character.
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, nullptr,
                                         0, nullptr, nullptr);
  if (length <= 0) return false;
  utf8.resize(static_cast<size_t>(length));
  return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, utf8.data(), length,
                             nullptr, nullptr) == length;
}

unsigned AnsiCodePage() { return GetACP(); }

bool PathToText(const std::filesystem::path& path, std::string& text) {
  return Narrow(path.native(), CP_ACP, text);
}

std::filesystem::path TextToPath(const std::string& text) {
  std::wstring wide;
  Widen(text, CP_ACP, wide);
  return std::filesystem::path(wide);
}

}  // namespace platform
