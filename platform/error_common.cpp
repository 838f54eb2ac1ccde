#include "platform/elevation.h"
#include "platform/error.h"

namespace platform {

// Whether access was denied is read first: building the message may make other OS calls.
void RaiseLastError(const std::string& what, const std::string& path) {
  RaiseLastError(what, path, LastErrorIsAccessDenied());
}

// Access denied raises EAccessDenied, which callers may answer by asking for rights; any other
// failure EInOutError.
void RaiseLastError(const std::string& what, const std::string& path, bool denied) {
  const std::string message = what + " \"" + path + "\": " + LastErrorMessage();
  if (denied) throw EAccessDenied(message);
  throw EInOutError(message);
}

}  // namespace platform
