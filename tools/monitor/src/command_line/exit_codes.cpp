#include "command_line/exit_codes.h"

#include <cstdio>
#include <iterator>
#include <string_view>

namespace monitor {
namespace {

// As wide as the rest of the usage text.
constexpr size_t kColumns = 78;

}  // namespace

std::string exitStatusText() {
  std::string words = "Exit status:";
  for (const ExitStatus &status : kExitStatuses) {
    words += ' ' + std::to_string(status.code) + ' ' + status.meaning;
    words += &status == &kExitStatuses[std::size(kExitStatuses) - 1] ? '.' : ',';
  }
  // Each line as many words as fit.
  std::string text;
  std::string_view rest = words;
  size_t lineStart = 0;
  while (!rest.empty()) {
    const size_t end = rest.find(' ');
    const std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (text.size() > lineStart && text.size() - lineStart + 1 + word.size() > kColumns) {
      text += '\n';
      lineStart = text.size();
    } else if (text.size() > lineStart) {
      text += ' ';
    }
    text += word;
  }
  return text + '\n';
}

int fail(int code, const std::string &message) {
  std::fprintf(stderr, "halvex-monitor: %s\n", message.c_str());
  return code;
}

}  // namespace monitor
