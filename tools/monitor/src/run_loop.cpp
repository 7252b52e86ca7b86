#include "run_loop.h"

#include "run_signals.h"
#include "sink_set.h"
#include "tracker_roster.h"

namespace monitor {

OutputResult runFrames(const HalvexApi &api, const Options &options,
                       std::chrono::steady_clock::time_point connectedAt, FrameSinks &sinks) {
  using Clock = std::chrono::steady_clock;
  // Whole clock ticks: the rate is bounded (0.1 to 1000 Hz), so this is 1 ms to 10 s.
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / options.rate));
  auto next = connectedAt;
  const FrameSampler sampler(options.devices, options.only, options.rate);
  TrackerRoster roster;
  Frame frame{};  // its lists keep their room from frame to frame
  OutputResult ended = OutputResult::goOn();
  bool running = true;
  for (uint64_t number = 1; running && !stopRequested(); ++number) {
    const auto now = Clock::now();
    const double time = std::chrono::duration<double>(now - connectedAt).count();
    sampler.sample(api, number, time, frame);
    roster.note(frame);
    for (const auto &sink : sinks) {
      if (running && !(ended = sink->frame(frame)).goesOn()) running = false;
    }
    if (options.frames && number >= *options.frames) break;
    next += period;
    // Behind by more than a frame (stopped with Ctrl-Z, a slow terminal): go on
    // from now rather than hurry through the frames missed. The clock as this
    // frame began is close enough for a whole period, and one reading less.
    if (next + period < now) next = now + period;
    while (running && waitUntil(next) && !stopRequested()) {
      for (const auto &sink : sinks) {
        if (running && !(ended = sink->refresh()).goesOn()) running = false;
      }
    }
  }
  return finishSinks(sinks, std::move(ended));
}

}  // namespace monitor
