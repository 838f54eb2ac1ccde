#pragma once

namespace platform {

// True when the process's error output goes to a terminal (a console on Windows).
bool ErrorOutputIsTerminal();

}  // namespace platform
