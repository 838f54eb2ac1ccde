#pragma once

#include <string>
#include <utility>
#include <vector>

// Pieces of the JSON text that --json prints. Texts are UTF-8; a byte that is no part of valid
// UTF-8 (a name from a folder that is not) becomes U+FFFD, so that every parser takes the text.
std::string JsonString(const std::string& text);
// An array of the texts as strings.
std::string JsonStrings(const std::vector<std::string>& texts);
// An array of items that are JSON already.
std::string JsonArray(const std::vector<std::string>& items);
// An object of the members in their order; the values are JSON already.
std::string JsonObject(const std::vector<std::pair<std::string, std::string>>& members);
inline std::string JsonBool(bool value) { return value ? "true" : "false"; }
