#pragma once

#include <cstddef>
#include <string>

namespace platform {

// True when the process's error output goes to a terminal (a console on Windows).
bool ErrorOutputIsTerminal();
// Shows prompt on the terminal and reads one line typed there without echoing it into buffer,
// line end removed and cut to capacity bytes; length is what the buffer holds. Nothing of the line
// is kept elsewhere. False when the process has no terminal.
bool ReadSecretLine(const std::string& prompt, char* buffer, size_t capacity, size_t& length);

}  // namespace platform
