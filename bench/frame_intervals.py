#!/usr/bin/env python3
"""How evenly halvex-monitor takes its frames: runs it for N frames at a rate
with --json (to a file) and prints, from the frames' own times, the intervals
between them (p50, p99, p99.9, max), how far the last frame came from its slot
on the grid (frame number - 1 periods), the frames skipped and the CPU time.
--busy K starts K busy shell loops pinned with taskset to the CPUs of --cpus,
where the monitor runs too; --label names the row.

Usage: frame_intervals.py MONITOR [--frames 30000] [--rate 1000] [--busy 2]
                          [--cpus 0,1] [--label L] [-- MONITOR-ARGS...]
"""
import argparse
import os
import re
import resource
import subprocess
import sys
import tempfile

FRAME = re.compile(rb'^\{"frame":(\d+),"time":([^,]+),')


def percentile(sorted_values, fraction):
    index = min(len(sorted_values) - 1, int(round(fraction * (len(sorted_values) - 1))))
    return sorted_values[index]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("monitor")
    parser.add_argument("--frames", type=int, default=30000)
    parser.add_argument("--rate", type=float, default=1000.0)
    parser.add_argument("--busy", type=int, default=0)
    parser.add_argument("--cpus", default="0,1")
    parser.add_argument("--label", default="")
    argv = sys.argv[1:]
    extra = argv[argv.index("--") + 1:] if "--" in argv else []
    options = parser.parse_args(argv[:argv.index("--")] if "--" in argv else argv)
    options.extra = extra

    busy = [subprocess.Popen(["taskset", "-c", options.cpus, "sh", "-c", "while :; do :; done"])
            for _ in range(options.busy)]
    try:
        with tempfile.TemporaryFile() as out:
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            run = subprocess.run(["taskset", "-c", options.cpus, options.monitor, "--json",
                                  "--rate", str(options.rate), "--frames", str(options.frames)] +
                                 options.extra, stdout=out, stderr=subprocess.PIPE)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            out.seek(0)
            frames = []
            for line in out:
                match = FRAME.match(line)
                if match:
                    frames.append((int(match.group(1)), float(match.group(2))))
    finally:
        for loop in busy:
            loop.kill()
            loop.wait()
    if run.returncode != 0 or len(frames) < 2:
        sys.exit(f"frame_intervals: the monitor ended with {run.returncode}: "
                 f"{run.stderr.decode(errors='replace').strip()}")
    period = 1.0 / options.rate
    intervals = sorted(b[1] - a[1] for a, b in zip(frames, frames[1:]))
    last_number, last_time = frames[-1]
    grid = (last_number - 1) * period
    skipped = options.frames - len(frames)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    ms = lambda seconds: f"{seconds * 1000:.3f}"
    print(f"{options.label:<24} frames {len(frames)} skipped {skipped} "
          f"last {last_time:.4f} s grid {grid:.4f} s ({(last_time - grid) / grid * 100:+.3f} %) "
          f"interval ms p50 {ms(percentile(intervals, 0.5))} p99 {ms(percentile(intervals, 0.99))} "
          f"p99.9 {ms(percentile(intervals, 0.999))} max {ms(intervals[-1])} "
          f"cpu {cpu:.2f} s")


if __name__ == "__main__":
    main()
