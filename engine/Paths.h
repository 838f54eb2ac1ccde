#pragma once

#include <string>

// A path that names a file inside the base folder: not empty, not starting with "\" or "/",
// without ":", and with no segment that is "..", ends in a dot or a space (Windows would strip
// those and reach another file) or is a device name such as CON or lpt1.txt.
bool IsPlainRelativePath(const std::string& path);

// A file name for the base folder itself that is safe to name in a command script: not "." or
// "..", no blank, control character, quotation mark or any of \ / : * ? < > | & ^ % ! ( ) ; , =,
// not ending in a dot and not a device name.
bool IsPlainFileName(const std::string& name);
