#include <windows.h>

#include "platform/console.h"

namespace platform {

// Only a console has a console mode: a pipe or a file has none.
bool ErrorOutputIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
}

bool ReadSecretLine(const std::string& prompt, char* buffer, size_t capacity, size_t& length) {
  const HANDLE input =
      CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return false;
  const HANDLE output = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0, done = 0;
  const bool echoOff = GetConsoleMode(input, &mode) != FALSE;
  if (echoOff) SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  if (output != INVALID_HANDLE_VALUE)
    WriteFile(output, prompt.data(), static_cast<DWORD>(prompt.size()), &done, nullptr);
  // Straight into the buffer: no character of the line is kept anywhere else.
  length = 0;
  char past = 0;  // a character beyond capacity
  for (;;) {
    char* slot = length < capacity ? buffer + length : &past;
    if (!ReadFile(input, slot, 1, &done, nullptr) || done != 1 || *slot == '\n') break;
    if (slot != &past) ++length;
  }
  if (length > 0 && buffer[length - 1] == '\r') buffer[--length] = 0;
  if (echoOff) SetConsoleMode(input, mode);
  if (output != INVALID_HANDLE_VALUE) {
    WriteFile(output, "\r\n", 2, &done, nullptr);
    CloseHandle(output);
  }
  CloseHandle(input);
  return true;
}

}  // namespace platform
