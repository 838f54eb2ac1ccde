#pragma once

#include <string>
#include <string_view>

// A path that names a file inside the base folder: not empty, not starting with "\" or "/",
// without ":", and with no segment that is "..", ends in a dot or a space (Windows would strip
// those and reach another file) or is a device name.
bool IsPlainRelativePath(const std::string& path);

// A file name for the base folder itself that is safe to name in a command script: not "." or
// "..", no blank, control character, quotation mark or any of \ / : * ? < > | & ^ % ! ( ) ; , =,
// not ending in a dot and not a device name.
bool IsPlainFileName(const std::string& name);

// Whether Windows opens a device for the name, alone or with any extension, in any case: CON, PRN,
// AUX, NUL, COM0 to COM9 and LPT0 to LPT9, and COM and LPT with a superscript ¹ ² or ³, which
// are the bytes B9h B2h B3h of Windows-1252, the players' code page by default.
bool IsDeviceName(std::string_view name);
