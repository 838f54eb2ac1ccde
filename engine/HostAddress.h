#pragma once

#include <string_view>

// An IPv4 address in dotted-quad form: four decimal numbers from 0 to 255 between dots, with no
// sign, no leading zero (which some readers take for octal) and nothing around them.
bool IsIPv4Address(std::string_view text);
// An IPv6 address in one of its text forms: eight groups of one to four hexadecimal digits
// between colons, "::" once in place of one or more groups of zeros, and the last two groups
// written as an IPv4 address. A zone ("%" and an interface) names no address of its own and is
// refused.
bool IsIPv6Address(std::string_view text);
// A host name for the hosts file: one to 253 letters, digits, "-", "_" and ".".
bool IsHostName(std::string_view text);
