#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"

namespace platform {

namespace {

// The prompt and the line end are a courtesy: the line is read whether they show or not.
void Show(int tty, const std::string& text) {
  const ssize_t shown = write(tty, text.data(), text.size());
  (void)shown;
}

}  // namespace

bool ErrorOutputIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool ReadSecretLine(const std::string& prompt, char* buffer, size_t capacity, size_t& length) {
  const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return false;
  termios saved;
  const bool echoOff = tcgetattr(tty, &saved) == 0;
  if (echoOff) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  Show(tty, prompt);
  // Straight into the buffer: no character of the line is kept anywhere else.
  length = 0;
  char past = 0;  // a character beyond capacity
  for (;;) {
    char* slot = length < capacity ? buffer + length : &past;
    if (read(tty, slot, 1) != 1 || *slot == '\n') break;
    if (slot != &past) ++length;
  }
  if (length > 0 && buffer[length - 1] == '\r') buffer[--length] = 0;
  if (echoOff) tcsetattr(tty, TCSAFLUSH, &saved);
  Show(tty, "\n");
  close(tty);
  return true;
}

}  // namespace platform
