#pragma once

#include <nlohmann/json.hpp>
#include <string>

// A JSON value whose object members keep the order they are set in, as --json prints them.
using JsonValue = nlohmann::ordered_json;

std::string JsonText(const JsonValue& value);
