#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace monitor {
namespace {

// Alternate screen on, cursor hidden, line wrap off, screen cleared.
constexpr const char *kEnter = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[H\x1b[2J";
// In reverse: line wrap on, cursor shown, the normal screen back as it was.
constexpr const char *kLeave = "\x1b[?7h\x1b[?25h\x1b[?1049l";

}  // namespace

bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

TerminalSize terminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return TerminalSize{80, 24};
  }
  return TerminalSize{size.ws_col, size.ws_row};
}

std::string FullScreen::enter() {
  if (!modesSaved_) modesSaved_ = tcgetattr(STDOUT_FILENO, &modes_) == 0;
  if (modesSaved_) {
    termios quiet = modes_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDOUT_FILENO, TCSANOW, &quiet);
  }
  entered_ = true;
  return kEnter;
}

std::string FullScreen::leave() {
  if (!entered_) return {};
  if (modesSaved_) tcsetattr(STDOUT_FILENO, TCSANOW, &modes_);
  entered_ = false;
  return kLeave;
}

}  // namespace monitor
