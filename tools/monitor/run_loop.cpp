#include "run_loop.h"

#include "run_signals.h"
#include "tracker_roster.h"

namespace monitor {

bool runFrames(const HalvexApi &api, const Options &options,
               std::chrono::steady_clock::time_point connectedAt, FrameSinks &sinks,
               std::string &error) {
  const auto period = std::chrono::duration<double>(1.0 / options.rate);
  TrackerRoster roster;
  bool running = true;
  for (uint64_t number = 1; running && !stopRequested(); ++number) {
    const auto now = std::chrono::steady_clock::now();
    const double time = std::chrono::duration<double>(now - connectedAt).count();
    Frame frame = sampleFrame(api, number, time, options.devices);
    roster.note(frame);
    for (const auto &sink : sinks) {
      if (running && !sink->frame(frame, error)) running = false;
    }
    if (options.frames && number >= *options.frames) break;
    const auto next = connectedAt + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        period * static_cast<double>(number));
    while (running && waitUntil(next) && !stopRequested()) {
      for (const auto &sink : sinks) {
        if (running && !sink->refresh(error)) running = false;
      }
    }
  }
  bool finished = error.empty();
  for (const auto &sink : sinks) {
    std::string failure;
    if (!sink->finish(failure) && finished) {
      error = failure;
      finished = false;
    }
  }
  return finished;
}

}  // namespace monitor
