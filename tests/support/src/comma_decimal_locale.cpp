#include <test_support/comma_decimal_locale.h>

#include <clocale>
#include <cstdio>

namespace halvex_test {

CommaDecimalLocale::CommaDecimalLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
  if (std::setlocale(LC_ALL, kCommaDecimalLocale) == nullptr) {
    problem_ =
        std::string(kCommaDecimalLocale) + " is not available (scripts/install-deps makes it)";
    return;
  }
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  if (std::string(probe) != "0,5") {
    problem_ = std::string(kCommaDecimalLocale) + " writes 0.5 as " + probe;
  }
}

CommaDecimalLocale::~CommaDecimalLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

}  // namespace halvex_test
