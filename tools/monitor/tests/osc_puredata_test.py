#!/usr/bin/env python3
"""--osc received by Pure Data, an OSC receiver this project did not write.

Pd (Debian's puredata-core, no GUI, no audio) runs a patch of
[netreceive -u -b PORT] -> [oscparse] -> [print osc]: every datagram's bytes
taken apart by Pd's own OSC parser and printed as a list, one line per
message. The monitor runs the simulated runtime's default room with --json
and --osc at once; every message Pd prints must be the one the JSON line of
the same frame says, the frame's time included, and Pd must print nothing
else: no error line, no message missing or left over.

Usage: osc_puredata_test.py --monitor PATH [--pd PATH]
Pd prints numbers with six significant digits, so poses are compared to that;
the frame number and the time's seconds and microseconds are compared exactly.
"""

import argparse
import decimal
import json
import os
import queue
import re
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

ARGS = None
FRAMES = 60  # 1.5 s at 40 Hz: the default room presses the right trigger at 1 s
PATCH = """#N canvas 0 0 450 300 12;
#X obj 10 10 netreceive -u -b {port};
#X obj 10 40 oscparse;
#X obj 10 70 print osc;
#X obj 200 10 loadbang;
#X obj 200 40 print ready;
#X connect 0 0 1 0;
#X connect 1 0 2 0;
#X connect 3 0 4 0;
"""
WAIT = 60  # seconds for any one event; a loaded machine is slow, a fault is found sooner


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class PureData:
    """pd -nogui running the patch above, its printed lines in a queue."""

    def __init__(self, directory):
        self.lines = queue.Queue()
        self.process = None
        for _ in range(5):  # the port may be taken between choosing and binding it
            self.port = free_udp_port()
            patch = os.path.join(directory, "receive.pd")
            with open(patch, "w", encoding="ascii") as file:
                file.write(PATCH.format(port=self.port))
            self.process = subprocess.Popen(
                [ARGS.pd, "-nogui", "-noaudio", "-nomidi", "-nosleep", "-stderr", "-open", patch],
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                text=True, errors="replace")
            threading.Thread(target=self._read, args=(self.process, self.lines),
                             daemon=True).start()
            before = self.until("ready: bang")
            if not before:
                return
            self.stop()
            self.lines = queue.Queue()
        raise AssertionError(f"Pd did not start listening: {before}")

    @staticmethod
    def _read(process, lines):
        for line in process.stdout:
            lines.put(line.rstrip("\n"))
        lines.put(None)

    def next_line(self):
        try:
            line = self.lines.get(timeout=WAIT)
        except queue.Empty:
            raise AssertionError(f"Pd printed nothing for {WAIT} s") from None
        if line is None:
            raise AssertionError(f"Pd ended early, status {self.process.wait()}")
        return line

    def until(self, wanted):
        """The lines before `wanted`."""
        before = []
        while (line := self.next_line()) != wanted:
            before.append(line)
        return before

    def rest(self):
        """Every line still to come once Pd has been told to end."""
        self.process.terminate()
        lines = []
        while (line := self.lines.get(timeout=WAIT)) is not None:
            lines.append(line)
        return lines

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(timeout=WAIT)
        self.process.stdout.close()


SKIP_LINE = re.compile(r"halvex-monitor: skipped (\d+) of (\d+) frames, each more than a period "
                       r"late \(the first \d+, the last \d+\); the frames taken kept their times\n")


def skipped_and_rest(stderr):
    """The frames a run's last line on stderr says it skipped (a loaded machine may
    make it skip a few), and the rest of stderr."""
    lines = stderr.splitlines(keepends=True)
    if lines and (line := SKIP_LINE.fullmatch(lines[-1])):
        return int(line.group(1)), "".join(lines[:-1])
    return 0, stderr


def pose(device):
    return [device[key] for key in ("x", "y", "z", "qw", "qx", "qy", "qz")]


def expected_messages(frame):
    """What Pd prints for one JSON frame: a list of atoms per message."""
    # The monitor rounds halves away from zero (std::round); Python's round()
    # takes halves to even, so 800152.5 microseconds would differ by one.
    micros = int(decimal.Decimal(frame["time"] * 1e6).quantize(
        decimal.Decimal(1), rounding=decimal.ROUND_HALF_UP))
    messages = [["halvex", "frame", frame["frame"], micros // 1000000, micros % 1000000],
                ["halvex", "connected", 1 if frame["connected"] else 0]]
    for hand in ("left", "right"):
        if frame[hand] is not None:
            messages.append(["halvex", "controller", hand, frame[hand]["index"]] +
                            pose(frame[hand]))
    trackers = frame["trackers"]
    messages.append(["halvex", "trackers", trackers["count"], trackers["highest"]])
    for device in trackers["devices"]:
        messages.append(["halvex", "tracker", device["index"]] + pose(device))
    for device in frame["devices"]:
        messages.append(["halvex", "device", device["index"]] + pose(device))
    for press in frame["trigger"]:
        messages.append(["halvex", "trigger", press["x"], press["y"], press["z"]])
    messages.append(["halvex", "lost"] + frame["lost"])
    return messages


def atoms(line):
    """Pd's printed list as symbols and numbers."""
    words = line.split()
    result = []
    for word in words:
        try:
            result.append(float(word))
        except ValueError:
            result.append(word)
    return result


def same(printed, expected):
    if isinstance(expected, str) or isinstance(printed, str):
        return printed == expected
    if isinstance(expected, int):
        return printed == expected  # a float of Pd's holds these exactly
    return abs(printed - expected) <= 1e-5 * max(abs(expected), 1e-30)


class PureDataReceivesEveryFrame(unittest.TestCase):
    def test_every_message_of_every_frame(self):
        with tempfile.TemporaryDirectory(prefix="halvex-pd-") as directory:
            pd = PureData(directory)
            try:
                monitor = subprocess.run(
                    [ARGS.monitor, "--json", "--frames", str(FRAMES), "--rate", "40",
                     "--device", "0", "--osc", f"127.0.0.1:{pd.port}"],
                    capture_output=True, text=True, timeout=WAIT, check=False)
                self.assertEqual(monitor.returncode, 0, monitor.stderr)
                skipped, said = skipped_and_rest(monitor.stderr)
                self.assertEqual(said, "")
                # A frame a slot of the grid, unless the slot was skipped: no message then.
                frames = [json.loads(line) for line in monitor.stdout.splitlines()]
                self.assertTrue(frames)
                self.assertEqual(len(frames) + skipped, FRAMES)
                presses = 0
                for frame in frames:
                    presses += len(frame["trigger"])
                    for expected in expected_messages(frame):
                        line = pd.next_line()
                        self.assertTrue(line.startswith("osc: list "), line)
                        printed = atoms(line[len("osc: list "):])
                        self.assertEqual(len(printed), len(expected), line)
                        self.assertTrue(all(map(same, printed, expected)),
                                        f"frame {frame['frame']}: Pd printed {line!r}, "
                                        f"the JSON line says {expected}")
                # The room presses the right trigger at 1 s and every 2 s after: once in
                # the 1.5 s of the grid, none when a loaded machine made it skip every
                # slot from 1 s on. Judged by the last frame's own time (the runtime's
                # clock is a little ahead of the monitor's).
                last = frames[-1]["time"]
                def due(t):
                    return 0 if t < 1.0 else int((t - 1.0) // 2.0) + 1
                if last >= 1.1:
                    self.assertGreaterEqual(presses, 1, "the room's press at 1 s")
                self.assertTrue(due(last - 0.1) <= presses <= due(last + 0.1),
                                f"{presses} presses in frames to {last} s")
                # Nothing more: a line after the last frame would be an error or a stray message.
                self.assertEqual(pd.rest(), [])
            finally:
                pd.stop()


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--monitor", required=True)
    parser.add_argument("--pd", default="pd")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
