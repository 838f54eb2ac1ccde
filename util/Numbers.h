#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>

// The integer that text spells in base and nothing else: digits of that base, after a "-" only
// for a signed T. No blanks, no "+", no prefix such as "0x". Empty when text spells none or T
// cannot hold it.
template <std::integral T>
std::optional<T> ParseInteger(std::string_view text, int base = 10) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}
