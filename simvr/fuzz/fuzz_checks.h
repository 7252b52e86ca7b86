// What the fuzzers of the scene (here) and of the remote room (../remote/fuzz)
// share: how a check that fails is reported, the input of two parts, and the
// checks on OpenVR values that more than one of them makes. Built into each
// fuzzer and into the tests that replay their corpora (simvr/tests).
#ifndef HALVEX_SIMVR_FUZZ_CHECKS_H
#define HALVEX_SIMVR_FUZZ_CHECKS_H

#include <openvr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace fuzz_checks {

// A check that failed: "NAME: WHAT" on stderr, then an abort, which libFuzzer
// keeps as a finding and a corpus replay fails on. Each fuzzer names itself
// once: `constexpr fuzz_checks::Finding finding{"remote frame"};`, then
// `finding("a pose that is not finite")`.
struct Finding {
  const char *fuzzer;

  [[noreturn]] void operator()(const char *what) const {
    std::fprintf(stderr, "%s: %s\n", fuzzer, what);
    std::abort();
  }
};

// An input of two parts: the first, then, after a line "@@@@", the second
// (none without that line).
struct TwoParts {
  std::string_view first;
  std::optional<std::string_view> second;
};

inline TwoParts splitInput(std::string_view input) {
  constexpr std::string_view kSeparator = "\n@@@@\n";
  const size_t split = input.find(kSeparator);
  if (split == std::string_view::npos) return {input, std::nullopt};
  return {input.substr(0, split), input.substr(split + kSeparator.size())};
}

inline bool finite(const vr::HmdMatrix34_t &m) {
  for (const auto &row : m.m) {
    for (float value : row) {
      if (!std::isfinite(value)) return false;
    }
  }
  return true;
}

}  // namespace fuzz_checks

#endif  // HALVEX_SIMVR_FUZZ_CHECKS_H
