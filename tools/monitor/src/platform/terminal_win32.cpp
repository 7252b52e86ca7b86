#include "platform/terminal.h"

#include <windows.h>

#include <string>

namespace monitor {
namespace {

// As on a terminal: alternate screen on, cursor hidden, line wrap off, screen cleared.
constexpr const char *kEnter = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[H\x1b[2J";
// In reverse: line wrap on, cursor shown, the normal screen back as it was.
constexpr const char *kLeave = "\x1b[?7h\x1b[?25h\x1b[?1049l";

HANDLE output() { return GetStdHandle(STD_OUTPUT_HANDLE); }
HANDLE input() { return GetStdHandle(STD_INPUT_HANDLE); }

}  // namespace

// A console, not a file, a pipe or NUL (which _isatty takes for a device).
bool standardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(output(), &mode) != 0;
}

TerminalSize terminalSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output(), &info)) return TerminalSize{80, 24};
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns <= 0 || rows <= 0) return TerminalSize{80, 24};
  return TerminalSize{columns, rows};
}

std::string FullScreen::enter() {
  if (!modesSaved_) {
    DWORD mode = 0;
    modesSaved_ = GetConsoleMode(output(), &mode) != 0;
    outputMode_ = mode;
    inputSaved_ = GetConsoleMode(input(), &mode) != 0;
    inputMode_ = mode;
    outputCodePage_ = GetConsoleOutputCP();
  }
  if (modesSaved_) {
    SetConsoleMode(output(), static_cast<DWORD>(outputMode_) | ENABLE_PROCESSED_OUTPUT |
                                 ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    SetConsoleOutputCP(CP_UTF8);
  }
  if (inputSaved_) SetConsoleMode(input(), static_cast<DWORD>(inputMode_) & ~ENABLE_ECHO_INPUT);
  entered_ = true;
  return kEnter;
}

// The console's modes go back only once it has read the sequences that leave,
// which need the virtual-terminal mode: they are written here, directly.
std::string FullScreen::leave() {
  if (!entered_) return {};
  entered_ = false;
  DWORD written = 0;
  WriteFile(output(), kLeave, static_cast<DWORD>(std::char_traits<char>::length(kLeave)), &written,
            nullptr);
  if (modesSaved_) {
    SetConsoleMode(output(), static_cast<DWORD>(outputMode_));
    if (outputCodePage_ != 0) SetConsoleOutputCP(outputCodePage_);
  }
  if (inputSaved_) SetConsoleMode(input(), static_cast<DWORD>(inputMode_));
  return {};
}

}  // namespace monitor
