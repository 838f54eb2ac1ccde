#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The pieces of minisign's files: lines of text, every second one base64.
namespace minisign {

constexpr char kUntrusted[] = "untrusted comment: ";
constexpr char kTrusted[] = "trusted comment: ";
constexpr size_t kHashSize = 64;  // BLAKE2b-512: what a prehashed signature signs

// The text's lines without their line ends; a final line end makes no empty last line.
std::vector<std::string> Lines(const std::string& text);
bool StartsWith(const std::string& text, const char* prefix);
// Exactly size bytes from base64 text; ESignatureError naming what otherwise.
std::vector<uint8_t> Decode(const std::string& text, size_t size, const std::string& what);
std::string Encode(const uint8_t* data, size_t size);
uint64_t LittleEndian(const uint8_t* bytes);

}  // namespace minisign
