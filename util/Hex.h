#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The bytes as lowercase hexadecimal digits, two a byte, the high half first.
std::string ToHex(const void* bytes, size_t size);
// The bytes that hex spells, two digits of either case a byte; empty when it spells none.
std::optional<std::string> FromHex(std::string_view hex);
