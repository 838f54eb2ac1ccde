#pragma once

#include <cstdint>
#include <string>

#include "util/StringList.h"

// The fields of line between the delimiter characters, taken from the right and without empty
// fields: element 0 is the line's last non-empty field.
TStringList SplitFields(const std::string& line, const std::string& delimiters);

// 1-based position of the leftmost occurrence of pattern in text at or after start; 0 if none.
int FindText(int start, const std::string& text, const std::string& pattern);

std::string ReplaceAll(const std::string& source, const std::string& oldText,
                       const std::string& newText);

// line without its leading and trailing bytes up to 20h (spaces, tabs, control characters).
std::string Trim(const std::string& line);

// The decimal integer that text holds (an optional sign, then digits), or EConvertError.
int32_t StrToInt(const std::string& text);

// Reads text as a signed 32-bit integer: decimal, or hexadecimal after "$", "0x" or "0X" (up to
// eight digits, taken as the bits of the number). False, value untouched, when it does not convert.
bool TryStrToInt(const std::string& text, int32_t& value);

// A truth value: a number (true unless 0), or "true" or "false" in any case; else EConvertError.
bool StrToBool(const std::string& text);

// The folder that the file at path lies in, without a final "/" or "\\"; "." (the current folder)
// for a bare name.
std::string FolderOf(const std::string& path);

// Starts the program at path (with at least one "\") with its own folder as the current folder,
// which stays current. Raises EInOutError when the folder cannot be made current.
void RunProgram(const std::string& path);
