#include "command_line/shown_value.h"

#if HALVEX_MONITOR_READS_SCENES
#include <simvr_remote/remote_url.h>
#else
#include <escaped_text/escaped_text.h>
#endif

namespace monitor {

std::string shownValue(std::string_view value) {
#if HALVEX_MONITOR_READS_SCENES
  return simvr::remote::shownUrl(value);
#else
  // Without the simulated runtime no remote URL is taken (--remote is
  // refused), and none is named in a message.
  return escaped_text::messagePart(value, 256);
#endif
}

}  // namespace monitor
