#include <unistd.h>

#include "platform/console.h"

namespace platform {

bool ErrorOutputIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace platform
