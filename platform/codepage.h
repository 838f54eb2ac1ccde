#pragma once

namespace platform {

// True when byte opens a double-byte character in the system's ANSI code page.
bool IsLeadByte(unsigned char byte);

}  // namespace platform
