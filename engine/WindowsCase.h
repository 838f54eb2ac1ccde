#pragma once

#include <string>

// The name (as the file functions here take it) with every letter in upper case, one UTF-16
// unit at a time, as Windows compares file names: names that Windows takes for one file have the
// same key.
std::u16string WindowsCaseKey(const std::string& name);
