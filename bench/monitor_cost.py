#!/usr/bin/env python3
"""What halvex-monitor costs while it runs: CPU time, resident memory over the
run, and write calls per frame, for plain lines to /dev/null and for the table
on a pseudo-terminal, at each rate asked for. Prints one line per run.

Usage: monitor_cost.py MONITOR [--seconds S] [--rates 90,1000] [-- MONITOR-ARGS...]
"""
import argparse
import os
import pty
import select
import signal
import subprocess
import sys
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
PAGE_KIB = os.sysconf("SC_PAGE_SIZE") // 1024


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime + stime


def rss_kib(pid):
    with open(f"/proc/{pid}/statm") as statm:
        return int(statm.read().split()[1]) * PAGE_KIB


def write_calls(pid):
    with open(f"/proc/{pid}/io") as io:
        for line in io:
            if line.startswith("syscw:"):
                return int(line.split()[1])
    return 0


def run(monitor, extra, rate, seconds, on_terminal):
    args = [monitor, "--rate", str(rate)] + extra
    reader = None
    if on_terminal:
        pid, reader = pty.fork()
        if pid == 0:
            os.execv(monitor, args)
    else:
        with open(os.devnull, "wb") as sink:
            pid = subprocess.Popen(args + ["--plain"], stdout=sink).pid
    started = time.monotonic()
    samples = {}  # second -> RSS KiB
    drained = 0
    while True:
        elapsed = time.monotonic() - started
        if elapsed >= seconds:
            break
        if reader is not None:  # a terminal that keeps up, as a person's does
            ready, _, _ = select.select([reader], [], [], 0.05)
            if ready:
                try:
                    drained += len(os.read(reader, 1 << 16))
                except OSError:
                    break
        else:
            time.sleep(0.05)
        second = int(elapsed)
        if second not in samples:
            samples[second] = rss_kib(pid)
    cpu = cpu_seconds(pid)
    writes = write_calls(pid)
    rss_end = rss_kib(pid)
    os.kill(pid, signal.SIGINT)
    while reader is not None:
        try:
            if not os.read(reader, 1 << 16):
                break
        except OSError:
            break
    os.waitpid(pid, 0)
    frames = rate * seconds
    rss_first = samples.get(1, rss_end)
    mode = "table on a pty" if on_terminal else "plain to /dev/null"
    print(f"{mode:20} {rate:6g} Hz  {seconds:4g} s  cpu {cpu:6.2f} s = {100 * cpu / seconds:5.2f}%"
          f" of a core  rss {rss_first} KiB at 1 s, {rss_end} KiB at the end"
          f" ({rss_end - rss_first:+d})  writes/frame {writes / frames:.2f}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("monitor")
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--rates", default="90,1000")
    parser.add_argument("extra", nargs="*", help="more monitor arguments, after --")
    options = parser.parse_args()
    for rate in [float(r) for r in options.rates.split(",")]:
        for on_terminal in (False, True):
            run(options.monitor, options.extra, rate, options.seconds, on_terminal)


if __name__ == "__main__":
    sys.exit(main())
