#include <simvr_remote/fault_report.h>

#include <cstdio>

namespace simvr::remote {
namespace {

// What a count line says came again.
constexpr const char *kKindText[FaultReport::kKinds] = {
    "gaps: frames missed while reconnecting",
    "device poses that were no number, served as invalid",
    "device poses beyond the scene's limits, served as invalid",
    "device poses whose quaternion's length was not 1, served as invalid",
    "device poses whose matrix did not rotate, served as invalid",
    "trigger presses whose position was no number, left out",
    "trigger presses whose position was beyond the scene's limits, left out",
};

}  // namespace

FaultReport::Kind FaultReport::poseKind(ValueFault fault) {
  return fault == ValueFault::NotANumber     ? PoseNotANumber
         : fault == ValueFault::OutOfRange   ? PoseOutOfRange
         : fault == ValueFault::NotARotation ? PoseNotARotation
                                             : PoseNotAUnitQuaternion;
}

FaultReport::Kind FaultReport::pressKind(ValueFault fault) {
  return fault == ValueFault::NotANumber ? PressNotANumber : PressOutOfRange;
}

void FaultReport::flush(Clock::time_point now, bool all) {
  for (size_t kind = 0; kind < kKinds; ++kind) {
    Count &count = counts_[kind];
    if (count.untold == 0 || (!all && now - count.lastLine < kReportEvery)) continue;
    write(std::to_string(count.untold) + " more " + kKindText[kind]);
    count.untold = 0;
    count.lastLine = now;
  }
}

void FaultReport::write(const std::string &text) {
  std::fprintf(stderr, "%s%s\n", prefix_.c_str(), text.c_str());
  std::fflush(stderr);
}

}  // namespace simvr::remote
