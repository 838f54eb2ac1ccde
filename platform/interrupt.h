#pragma once

namespace platform {

// From now on an interruption (SIGINT or SIGTERM; on Windows Ctrl+C or Ctrl+Break) does not end
// the process: it is noted, for the process to clean up and end by itself.
void CatchInterrupts();
// Whether an interruption came since CatchInterrupts. From any thread.
bool Interrupted();

}  // namespace platform
