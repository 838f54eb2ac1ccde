#pragma once

#include <string>

namespace platform {

// The system's text for the error that the calling thread's last failed OS call left.
std::string LastErrorMessage();

}  // namespace platform
