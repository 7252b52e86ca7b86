#!/usr/bin/env python3
"""Serial numbers from a remote room, escaped wherever the monitor shows them.

A sender on the loopback, written here, serves a stream of frames whose
`devices` event gives serials holding controls (C0, DEL, C1 such as CSI),
bidirectional overrides and isolates, line and paragraph separators, zero-width
and format characters, quotes and backslashes, and printable UTF-8 (letters
with accents, an emoji) that must pass as it is. The monitor reads it with
--remote, as the simulated runtime's devices:
- --list: each serial quoted and escaped, as the table below says;
- --list --json: Python's json module reads back every serial exactly, and the
  line holds no hidden character (Python's unicodedata tells which are);
- the table, on a pseudo-terminal: the serials escaped, none of their hidden
  characters written;
- the devices event the monitor's own --web view relays: the same two checks
  as --list --json.

Usage: remote_serials_test.py --monitor PATH
"""

import argparse
import json
import os
import pty
import re
import select
import socket
import struct
import subprocess
import sys
import termios
import fcntl
import threading
import time
import unicodedata
import unittest
import urllib.request

ARGS = None
WAIT = 60  # seconds for any one run; a loaded machine is slow, a fault is found sooner

# Each device slot with its class, its serial as the sender gives it, and the
# serial as the table shows it (--list puts it between quotes, with \" for a
# quote).
DEVICES = [
    (0, "hmd", "\u009b2J\u009b0m", r"\u009b2J\u009b0m"),
    (1, "tracking_reference", "\x1b]0;owned\x07\x1b[2J", r"\x1b]0;owned\x07\x1b[2J"),
    (3, "controller", "L\u202eRTL\u202c\u2066iso\u2069", r"L\u202eRTL\u202c\u2066iso\u2069"),
    (4, "controller", "line\u2028para\u2029end\r\n", r"line\u2028para\u2029end\x0d\x0a"),
    (5, "generic_tracker", "\u00dcn\u00efc\u00f6de \U0001F3AE", "\u00dcn\u00efc\u00f6de \U0001F3AE"),
    (6, "generic_tracker", "z\u200bw\u200dj\ufeff\u00ad\x7f\u0085", r"z\u200bw\u200dj\ufeff\u00ad\x7f\u0085"),
    (7, "generic_tracker", 'q"uote\\back', r'q"uote\\back'),
]
# Characters a terminal or a reader may take for something other than text.
HIDDEN_CATEGORIES = {"Cc", "Cf", "Zl", "Zp", "Co", "Cs"}


def pose(index, x):
    return {"index": index, "x": x, "y": 1.0, "z": -0.5, "qw": 1.0, "qx": 0.0, "qy": 0.0,
            "qz": 0.0}


def frame_json(number):
    trackers = [pose(i, 0.1 * i) for i, kind, _, _ in DEVICES if kind == "generic_tracker"]
    return json.dumps({
        "frame": number, "time": number / 50, "connected": True,
        "left": pose(3, -0.2), "right": pose(4, 0.2),
        "trackers": {"count": len(trackers), "highest": trackers[-1]["index"],
                     "devices": trackers},
        "devices": [pose(0, 0.0)], "trigger": []})


def devices_json():
    return json.dumps({"devices": [
        {"index": i, "class": kind, "serial": serial,
         "role": {3: "left_hand", 4: "right_hand"}.get(i), "connected": True, "valid": True}
        for i, kind, serial, _ in DEVICES]})


class Sender:
    """A stream of frames on the loopback, as a monitor's --web serves /frames:
    the devices event first, then a frame every 20 ms, to every client until it
    goes or WAIT seconds have passed."""

    def __init__(self):
        self.server = socket.create_server(("127.0.0.1", 0))
        self.server.settimeout(0.2)
        self.url = "http://127.0.0.1:%d/frames" % self.server.getsockname()[1]
        self.stopping = threading.Event()
        self.threads = [threading.Thread(target=self._accept)]
        self.threads[0].start()

    def _accept(self):
        while not self.stopping.is_set():
            try:
                client, _ = self.server.accept()
            except socket.timeout:
                continue
            thread = threading.Thread(target=self._serve, args=(client,))
            self.threads.append(thread)
            thread.start()

    def _serve(self, client):
        with client:
            client.settimeout(5)
            head = b""
            while b"\r\n\r\n" not in head and len(head) < 8192:
                part = client.recv(1024)
                if not part:
                    return
                head += part
            start = time.monotonic()
            try:
                client.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                               b"Cache-Control: no-store\r\n\r\n"
                               + b"event: devices\ndata: " + devices_json().encode() + b"\n\n")
                number = 1
                while not self.stopping.is_set() and time.monotonic() - start < WAIT:
                    client.sendall(b"id: %d\ndata: %s\n\n" % (number, frame_json(number).encode()))
                    number += 1
                    self.stopping.wait(0.02)
            except OSError:
                return  # the reader went away

    def stop(self):
        self.stopping.set()
        for thread in self.threads:
            thread.join()
        self.server.close()


def hidden_characters(text):
    return [hex(ord(c)) for c in text if unicodedata.category(c) in HIDDEN_CATEGORIES]


def monitor(*options):
    return subprocess.run([ARGS.monitor, "--remote", SENDER.url, *options],
                          capture_output=True, timeout=WAIT, check=False)


SENDER = None


class RemoteSerialsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        global SENDER
        SENDER = Sender()

    @classmethod
    def tearDownClass(cls):
        SENDER.stop()

    def check_json_serials(self, text, devices):
        """`devices`, a list read from `text` by json, holds every serial exactly,
        and `text` holds no hidden character but its line ends."""
        self.assertEqual(hidden_characters(text.replace("\n", "")), [])
        serials = {device["index"]: device["serial"] for device in devices}
        for index, _, serial, _ in DEVICES:
            self.assertEqual(serials.get(index), serial, "device %d" % index)

    def test_list_quotes_and_escapes_every_serial(self):
        run = monitor("--list")
        self.assertEqual(run.returncode, 0, run.stderr)
        text = run.stdout.decode("utf-8")
        self.assertEqual(hidden_characters(text.replace("\n", "")), [])
        for index, kind, _, shown in DEVICES:
            line = next((l for l in text.splitlines() if l.startswith("index=%d " % index)), "")
            listed = shown.replace('"', '\\"')
            self.assertIn(' class=%s serial="%s" ' % (kind, listed), line + " ")

    def test_list_as_json_reads_back_every_serial(self):
        run = monitor("--list", "--json")
        self.assertEqual(run.returncode, 0, run.stderr)
        text = run.stdout.decode("utf-8")
        self.assertTrue(text.endswith("]\n") and text.count("\n") == 1, text)
        self.check_json_serials(text, json.loads(text))

    def test_table_shows_the_serials_escaped(self):
        leader, follower = pty.openpty()
        fcntl.ioctl(follower, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 120, 0, 0))
        process = subprocess.Popen([ARGS.monitor, "--remote", SENDER.url, "--frames", "40"],
                                   stdin=follower, stdout=follower, stderr=subprocess.PIPE)
        os.close(follower)
        written = b""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            ready, _, _ = select.select([leader], [], [], 1)
            if not ready:
                if process.poll() is not None:
                    break
                continue
            try:
                part = os.read(leader, 65536)
            except OSError:  # the monitor closed its side
                break
            if not part:
                break
            written += part
        os.close(leader)
        self.assertEqual(process.wait(timeout=WAIT), 0, process.stderr.read())
        process.stderr.close()
        screen = written.decode("utf-8")
        # The monitor's own sequences are ESC [ ... and ESC 7 / 8 and such;
        # none of the serials' own characters may be among what it wrote.
        for hidden in ("\u009b", "\u202e", "\u2066", "\u2028", "\x07", "\x1b]", "\u200b", "\ufeff",
                       "\x7f", "\u0085"):
            self.assertFalse(hidden in screen, "%r written to the terminal" % hidden)
        # The table's serial column may cut a long serial short.
        for index, kind, _, shown in DEVICES:
            if kind in ("controller", "generic_tracker"):
                self.assertTrue(shown[:10] in screen, "device %d: %r not shown" % (index, shown))

    def test_devices_event_relayed_by_a_web_view_reads_back_every_serial(self):
        # The headset and the base station are in the event when shown.
        relay = subprocess.Popen([ARGS.monitor, "--remote", SENDER.url, "--web", "127.0.0.1:0",
                                  "--json", "--frames", "2000", "--device", "0", "--device", "1"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            line = relay.stderr.readline().decode("utf-8")
            found = re.search(r"web view at (http://127\.0\.0\.1:\d+/)", line)
            self.assertIsNotNone(found, line)
            with urllib.request.urlopen(found.group(1) + "frames", timeout=WAIT) as stream:
                event = None
                data = b""
                for _ in range(1000):
                    raw = stream.readline()
                    if raw.startswith(b"event: "):
                        event = raw[7:].strip()
                    elif raw.startswith(b"data: ") and event == b"devices":
                        data = raw[6:]
                        break
                    elif raw == b"\n":
                        event = None
            text = data.decode("utf-8")
            self.check_json_serials(text, json.loads(text)["devices"])
        finally:
            relay.terminate()
            relay.wait(timeout=WAIT)
            relay.stderr.close()


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--monitor", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
