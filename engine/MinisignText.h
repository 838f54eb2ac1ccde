#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The pieces of minisign's files: lines of text, every second one base64.
namespace minisign {

constexpr char kUntrusted[] = "untrusted comment: ";
constexpr char kTrusted[] = "trusted comment: ";
constexpr size_t kHashSize = 64;  // BLAKE2b-512: what a prehashed signature signs

// The text's lines without their line ends, in place; a final line end makes no empty last line.
std::vector<std::string_view> Lines(std::string_view text);
bool StartsWith(std::string_view text, const char* prefix);
// Exactly size bytes from base64 text; ESignatureError naming what otherwise.
std::vector<uint8_t> Decode(std::string_view text, size_t size, const std::string& what);
// As Decode, into bytes, which may hold part of the text's bytes after an error.
void DecodeInto(std::string_view text, uint8_t* bytes, size_t size, const std::string& what);
std::string Encode(const uint8_t* data, size_t size);
uint64_t LittleEndian(const uint8_t* bytes);

}  // namespace minisign
