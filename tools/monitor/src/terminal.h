// The terminal the table is drawn on: its size, and full-screen mode in and out.
#ifndef HALVEX_MONITOR_TERMINAL_H
#define HALVEX_MONITOR_TERMINAL_H

#include <termios.h>

#include <string>

namespace monitor {

bool standardOutputIsTerminal();

struct TerminalSize {
  int columns;
  int rows;
};

// The window of standard output (TIOCGWINSZ); 80x24 when it cannot be told.
TerminalSize terminalSize();

// Full screen: the alternate screen, the cursor hidden, no line wrap, and keys
// typed meanwhile not echoed over the table. Everything is undone by leave().
class FullScreen {
 public:
  FullScreen() = default;
  FullScreen(const FullScreen &) = delete;
  FullScreen &operator=(const FullScreen &) = delete;

  // Turns echo off now and returns what to write to enter (cleared screen).
  std::string enter();
  // Puts echo back now and returns what to write to leave; empty when not entered.
  std::string leave();
  bool entered() const { return entered_; }

 private:
  bool entered_ = false;
  bool modesSaved_ = false;
  termios modes_{};
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_TERMINAL_H
