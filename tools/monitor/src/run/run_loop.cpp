#include "run/run_loop.h"

#include <cstdio>
#include <limits>

#include "outputs/sink_set.h"
#include "platform/run_signals.h"
#include "sampling/tracker_roster.h"

namespace monitor {
namespace {

// What a run that skipped frames says as its last line, on standard error.
void reportSkipped(const RunEnd &end, uint64_t firstSkipped, uint64_t lastSkipped) {
  if (end.skipped == 0) return;
  std::fprintf(
      stderr,
      "halvex-monitor: skipped %llu of %llu frames, each more than a period late "
      "(the first %llu, the last %llu); the frames taken kept their times\n",
      static_cast<unsigned long long>(end.skipped), static_cast<unsigned long long>(end.slots),
      static_cast<unsigned long long>(firstSkipped), static_cast<unsigned long long>(lastSkipped));
}

}  // namespace

OutputResult runFrames(const HalvexApi &api, const Options &options, FrameSinks &sinks) {
  using Clock = MonotonicClock;
  // Whole clock ticks: the rate is bounded (0.1 to 1000 Hz), so this is 1 ms to 10 s.
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / options.rate));
  // --frames counts the grid's slots, taken or skipped.
  const uint64_t slots = options.frames.value_or(std::numeric_limits<uint64_t>::max());
  const FrameSampler sampler(options.devices, options.only, options.rate);
  TrackerRoster roster;
  Frame frame{};  // its lists keep their room from frame to frame
  OutputResult ended = OutputResult::goOn();
  bool running = true;
  const auto each = [&](auto step) {
    for (const auto &sink : sinks) {
      if (running && !(ended = step(*sink)).goesOn()) running = false;
    }
  };

  const ClockAnchor start = readClockAnchor();
  const Clock::time_point origin = start.monotonic;
  const auto dueAt = [&](uint64_t index) {
    return origin + static_cast<Clock::rep>(index) * period;
  };
  each([&](FrameSink &sink) { return sink.started(start); });
  uint64_t slot = 0;  // frame slot + 1 is due at origin + slot periods
  uint64_t taken = 0, skipped = 0, firstSkipped = 0, lastSkipped = 0;
  while (running && !stopRequested() && slot < slots) {
    const auto now = Clock::now();
    if (now - dueAt(slot) > period) {
      // The newest frame due is less than a period late: it is taken now,
      // those between are skipped rather than taken late.
      const uint64_t due = static_cast<uint64_t>((now - origin) / period);
      const uint64_t first = slot + 1, last = due < slots ? due : slots;
      skipped += last - first + 1;
      if (firstSkipped == 0) firstSkipped = first;
      lastSkipped = last;
      each([&](FrameSink &sink) { return sink.skipped(first, last); });
      slot = last;
      if (!running || slot >= slots) break;
    }
    const double time = std::chrono::duration<double>(now - origin).count();
    sampler.sample(api, slot + 1, time, frame);
    roster.note(frame);
    ++taken;
    each([&](FrameSink &sink) { return sink.frame(frame); });
    if (++slot >= slots) break;
    while (running && waitUntil(dueAt(slot)) && !stopRequested()) {
      each([&](FrameSink &sink) { return sink.refresh(); });
    }
  }
  const RunEnd end{readClockAnchor(), slot, skipped};
  if (taken != 0) {
    // Every sink is told, however the run ended; the first failure counts.
    for (const auto &sink : sinks) {
      OutputResult told = sink->ended(end);
      if (told.failed() && !ended.failed()) ended = std::move(told);
    }
  }
  OutputResult result = finishSinks(sinks, std::move(ended));
  reportSkipped(end, firstSkipped, lastSkipped);
  return result;
}

}  // namespace monitor
