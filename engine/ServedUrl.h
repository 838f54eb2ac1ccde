#pragma once

#include <string>

// The URL of the served file that a list names as name (bytes in the Windows code page codePage,
// "\" between folders) on the server at base, which ends in "/". Servers hold names in UTF-8, so
// name is converted to UTF-8, "\" made "/" and every byte but ASCII letters, digits, "-", ".",
// "_", "~" and "/" percent-encoded. Empty when name is no text in codePage.
std::string ServedUrl(const std::string& base, const std::string& name, unsigned codePage);
