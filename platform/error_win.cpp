/*
 * Turns the calling thread's last system error into message text.
 */
#include <windows.h>

#include "platform/error.h"

namespace platform {

std::string LastErrorMessage() {
  // Read first, as later calls may overwrite it.
  const DWORD code = GetLastError();
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 ? std::string(text, length) : std::string();
  LocalFree(text);
  // Trimmed to fit inside longer messages: "Access is denied.\r\n" becomes "Access is denied".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  // Without any text, the number still identifies the error.
  if (message.empty()) message = "System error " + std::to_string(code);
  return message;
}

}  // namespace platform
