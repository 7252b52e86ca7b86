#include "terminal.h"

#include <unistd.h>

namespace monitor {

bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace monitor
