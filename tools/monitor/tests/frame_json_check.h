// Checks of one frame's JSON object (--json, and the web view's /frames)
// against what libHalvex answered for the still scene of stream_fixture.h.
#ifndef HALVEX_MONITOR_TESTS_FRAME_JSON_CHECK_H
#define HALVEX_MONITOR_TESTS_FRAME_JSON_CHECK_H

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "stream_fixture.h"

namespace stream_test {

using Json = nlohmann::ordered_json;  // keeps the order of the keys as written

std::vector<std::string> keysOf(const Json &object);

// Bit for bit, or null where the answer is not a finite number.
void expectNumber(const Json &value, double answer, const std::string &where);

void expectDevice(const Json &device, uint32_t index, const Pose &pose, const std::string &where);

// Every key of the frame in order, and every value but its number and time
// as the library answered; adds the trigger presses it carries to `presses`.
void expectFrameCarries(const Json &frame, const Answers &answers, const std::string &where,
                        int &presses);

}  // namespace stream_test

#endif  // HALVEX_MONITOR_TESTS_FRAME_JSON_CHECK_H
