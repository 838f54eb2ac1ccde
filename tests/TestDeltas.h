#pragma once

#include <string>

// A delta in the launcher's format that makes content of base: it copies from base what the two
// have in common at their start and inserts the rest (the tests' stand-in for the tool's maker).
std::string MakeTestDelta(const std::string& base, const std::string& content);
// The BLAKE2b-256 of bytes as 64 lowercase hexadecimal digits.
std::string Blake2bHex(const std::string& bytes);
// The list's line for the delta from base to content whose bytes are delta.
std::string DeltaLine(const std::string& base, const std::string& content,
                      const std::string& delta);
// The served name of that delta, with "/" between folders.
std::string DeltaServedName(const std::string& base, const std::string& content);
