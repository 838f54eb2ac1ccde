#include "platform/codepage.h"

namespace platform {

// Native builds treat text as single-byte.
bool IsLeadByte(unsigned char) { return false; }

}  // namespace platform
