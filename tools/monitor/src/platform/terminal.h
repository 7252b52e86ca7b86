// The terminal the table is drawn on: its size, and full-screen mode in and out.
#ifndef HALVEX_MONITOR_TERMINAL_H
#define HALVEX_MONITOR_TERMINAL_H

#ifndef _WIN32
#include <termios.h>
#endif

#include <string>

namespace monitor {

bool standardOutputIsTerminal();

struct TerminalSize {
  int columns;
  int rows;
};

// The window of standard output (TIOCGWINSZ; on Windows the console's
// window); 80x24 when it cannot be told.
TerminalSize terminalSize();

// Whether a change of the window's size is signalled (SIGWINCH, taken with
// takeResize()), so the size need only be read again then. The Windows
// console signals none: there it is read for every screen.
#ifdef _WIN32
constexpr bool kResizeSignalled = false;
#else
constexpr bool kResizeSignalled = true;
#endif

// Full screen: the alternate screen, the cursor hidden, no line wrap, and keys
// typed meanwhile not echoed over the table. On Windows the console takes
// virtual-terminal sequences and UTF-8 meanwhile. Everything is undone by
// leave(). One file per platform (terminal_posix.cpp, terminal_win32.cpp).
class FullScreen {
 public:
  FullScreen() = default;
  FullScreen(const FullScreen &) = delete;
  FullScreen &operator=(const FullScreen &) = delete;

  // Turns echo off now and returns what to write to enter (cleared screen).
  std::string enter();
  // Puts echo back now and returns what to write to leave; empty when not
  // entered. On Windows it writes that itself, before the console's modes go
  // back, and returns nothing.
  std::string leave();
  bool entered() const { return entered_; }

 private:
  bool entered_ = false;
  bool modesSaved_ = false;
#ifdef _WIN32
  bool inputSaved_ = false;
  unsigned long outputMode_ = 0;
  unsigned long inputMode_ = 0;
  unsigned outputCodePage_ = 0;
#else
  termios modes_{};
#endif
};

}  // namespace monitor

#endif  // HALVEX_MONITOR_TERMINAL_H
