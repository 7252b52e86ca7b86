#include "sampling/init_error_text.h"

#include <openvr_names/init_error_names.h>

namespace monitor {

std::string initErrorName(int32_t error) {
  const vr_init_error::Text *text = vr_init_error::find(error);
  return text != nullptr ? text->name : std::to_string(error);
}

}  // namespace monitor
