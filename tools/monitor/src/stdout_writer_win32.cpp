#include "stdout_writer.h"

#include <windows.h>

#include <string>

namespace monitor {

// WriteFile on the handle of standard output: a console, a file or a pipe
// alike. A pipe whose reader has gone ends the output silently, as EPIPE does
// on POSIX systems.
OutputResult writeStandardOutput(const std::string &text) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const char *at = text.data();
  size_t left = text.size();
  while (left > 0) {
    const DWORD chunk = left > 0x10000000u ? 0x10000000u : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(output, at, chunk, &written, nullptr)) {
      const DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA) return OutputResult::endQuietly();
      return OutputResult::failure("cannot write standard output: error " + std::to_string(code));
    }
    at += written;
    left -= written;
  }
  return OutputResult::goOn();
}

// A stop never cuts a write short here, so what follows one needs nothing else.
OutputResult writeStandardOutputAfterStop(const std::string &text) {
  return writeStandardOutput(text);
}

}  // namespace monitor
