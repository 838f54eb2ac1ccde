/*
 * Gives errno's text; call it before errno changes.
 */
#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace platform {

std::string LastErrorMessage() { return std::strerror(errno); }

}  // namespace platform
