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

bool ReadSecretLine(const std::string& prompt, std::string& line) {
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
  line.clear();
  char c;
  while (read(tty, &c, 1) == 1 && c != '\n') line += c;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (echoOff) tcsetattr(tty, TCSAFLUSH, &saved);
  Show(tty, "\n");
  close(tty);
  return true;
}

}  // namespace platform
