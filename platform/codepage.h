#pragma once

#include <filesystem>
#include <string>

namespace platform {

// True when byte opens a double-byte character in the system's ANSI code page.
bool IsLeadByte(unsigned char byte);

// Whether names can be converted to and from the Windows code page codePage here.
bool IsKnownCodePage(unsigned codePage);
// text, a name as the file functions here take it, written in the Windows code page codePage;
// false when one of its characters has no exact equivalent there.
bool ToCodePage(const std::string& text, unsigned codePage, std::string& encoded);
// encoded, a name in the Windows code page codePage, as the file functions here take it; false
// when it is no valid text in codePage or cannot be written that way.
bool FromCodePage(const std::string& encoded, unsigned codePage, std::string& text);
// encoded, a name in the Windows code page codePage, in UTF-8; false when it is no valid text in
// codePage.
bool ToUtf8(const std::string& encoded, unsigned codePage, std::string& utf8);
// The code page of the names the file functions here take (65001, UTF-8, natively).
unsigned AnsiCodePage();
// A path as the file functions here take it; false when it cannot be written that way.
bool PathToText(const std::filesystem::path& path, std::string& text);
std::filesystem::path TextToPath(const std::string& text);

}  // namespace platform
