// What the remote room's thread says on stderr of a sender's faults and of
// frames it missed: the first of each kind at once, in a line of its own,
// then only how many more came, in one line per kind at most every
// kReportEvery (and the rest when the feed ends). Whatever a sender sends,
// stderr grows by a few lines a minute at most.
#ifndef SIMVR_REMOTE_FAULT_REPORT_H
#define SIMVR_REMOTE_FAULT_REPORT_H

#include <room_stream/frame_reader.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace simvr::remote {

using room_stream::ValueFault;

inline constexpr std::chrono::seconds kReportEvery{10};

class FaultReport {
 public:
  enum Kind : uint8_t {
    MissedFrames,  // a gap event
    PoseNotANumber,
    PoseOutOfRange,
    PoseNotAUnitQuaternion,
    PoseNotARotation,
    PressNotANumber,
    PressOutOfRange,
  };
  static constexpr size_t kKinds = 7;
  using Clock = std::chrono::steady_clock;

  // `prefix` starts every line, e.g. "simulated runtime: http://h:1/frames: ".
  explicit FaultReport(std::string prefix) : prefix_(std::move(prefix)) {}

  // The kinds of a pose's and a press's refused values (not None).
  static Kind poseKind(ValueFault fault);
  static Kind pressKind(ValueFault fault);

  // One fault of `kind`; `describe()` gives its line's text, asked for only
  // when the line is written.
  template <typename Describe>
  void note(Kind kind, Clock::time_point now, Describe describe) {
    Count &count = counts_[kind];
    if (count.said && now - count.lastLine < kReportEvery) {
      ++count.untold;
      return;
    }
    std::string line = describe();
    if (count.untold > 0) line += " (and " + std::to_string(count.untold) + " more before it)";
    if (!count.said) line += "; more of these are counted";
    count.untold = 0;
    count.said = true;
    count.lastLine = now;
    write(line);
  }

  // How many came unsaid, for each kind whose last line is kReportEvery
  // old, or for every kind when `all`.
  void flush(Clock::time_point now, bool all);

 private:
  struct Count {
    bool said = false;
    Clock::time_point lastLine{};
    uint64_t untold = 0;
  };
  void write(const std::string &text);

  std::string prefix_;
  std::array<Count, kKinds> counts_{};
};

}  // namespace simvr::remote

#endif  // SIMVR_REMOTE_FAULT_REPORT_H
