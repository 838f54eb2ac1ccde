#include <windows.h>

#include "platform/console.h"

namespace platform {

// Only a console has a console mode: a pipe or a file has none.
bool ErrorOutputIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
}

}  // namespace platform
