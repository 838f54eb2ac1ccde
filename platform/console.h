#pragma once

#include <string>

namespace platform {

// True when the process's error output goes to a terminal (a console on Windows).
bool ErrorOutputIsTerminal();
// Shows prompt on the terminal and reads one line typed there without echoing it, line end
// removed. False when the process has no terminal.
bool ReadSecretLine(const std::string& prompt, std::string& line);

}  // namespace platform
