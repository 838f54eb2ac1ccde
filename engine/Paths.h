#pragma once

#include <string>

// A path that names a file inside the base folder: not empty, not starting with "\" or "/",
// without ":", and with no segment that is "..", ends in a dot or a space (Windows would strip
// those and reach another file) or is a device name such as CON or lpt1.txt.
bool IsPlainRelativePath(const std::string& path);
