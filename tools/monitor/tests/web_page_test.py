#!/usr/bin/env python3
"""The live room page in a real browser.

Starts halvex-monitor with --web on a free port against the simulated
runtime's default room, opens the page in headless Chromium and reads back,
through the DevTools protocol, what the page says it draws (its hidden
legend), while frames keep arriving: what is drawn, that "fit" and "reset
view" bring every device into view, that no label covers another, and that a
narrow window keeps the room clear of the panel. With --screenshots DIR it
also saves what the page looks like at each size it is tried at.

Usage: web_page_test.py --monitor PATH [--chromium PATH] [--screenshots DIR]
Only Python's standard library is used; the DevTools connection is a plain
WebSocket client written out below.
"""

import argparse
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
import urllib.request

ARGS = None

# The default room: controllers 3 (left) and 4 (right), trackers 5, 6, 7, and
# asked for with --device the headset 0 and the base stations 1 and 2, which
# stand 3 m from the middle, up at 2.5 m.
ROOM = {("left", 3), ("right", 4), ("tracker", 5), ("tracker", 6), ("tracker", 7),
        ("device", 0), ("device", 1), ("device", 2)}


class DevTools:
    """One page's DevTools connection: commands out, their results back."""

    def __init__(self, ws_url, timeout=30):
        url = urllib.parse.urlsplit(ws_url)
        self.sock = socket.create_connection((url.hostname, url.port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET {url.path} HTTP/1.1\r\nHost: {url.hostname}:{url.port}\r\n"
                   "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                   f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            self.buffer += self._recv()
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        status = head.split(b"\r\n", 1)[0]
        if b" 101 " not in status:
            raise RuntimeError(f"DevTools refused the WebSocket: {status!r}")
        self.next_id = 0

    def close(self):
        self.sock.close()

    def _recv(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise RuntimeError("DevTools closed the connection")
        return chunk

    def _exact(self, n):
        while len(self.buffer) < n:
            self.buffer += self._recv()
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _send(self, opcode, payload):
        mask = os.urandom(4)
        n = len(payload)
        if n < 126:
            header = struct.pack("!BB", 0x80 | opcode, 0x80 | n)
        elif n < 65536:
            header = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, n)
        else:
            header = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def _message(self):
        parts = []
        while True:
            first, second = self._exact(2)
            opcode, length = first & 0x0F, second & 0x7F
            if length == 126:
                (length,) = struct.unpack("!H", self._exact(2))
            elif length == 127:
                (length,) = struct.unpack("!Q", self._exact(8))
            mask = self._exact(4) if second & 0x80 else None
            payload = self._exact(length)
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            if opcode == 0x8:
                raise RuntimeError("DevTools closed the WebSocket")
            if opcode == 0x9:
                self._send(0xA, payload)
                continue
            if opcode in (0x0, 0x1, 0x2):
                parts.append(payload)
                if first & 0x80:
                    return json.loads(b"".join(parts))

    def call(self, method, **params):
        self.next_id += 1
        self._send(0x1, json.dumps({"id": self.next_id, "method": method,
                                    "params": params}).encode())
        while True:
            message = self._message()
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")


# Kept by the page before any of its scripts runs: each refusal of its policy.
CSP_WATCH = """
window.__cspViolations = [];
document.addEventListener('securitypolicyviolation', (e) => {
  window.__cspViolations.push({directive: e.effectiveDirective, blocked: e.blockedURI,
                               source: e.sourceFile, line: e.lineNumber});
});
"""


def find_chromium():
    if ARGS.chromium:
        return ARGS.chromium
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def drain(stream):
    """Reads a child's pipe to its end in the background, so the child never waits on it."""
    def run():
        with stream:
            for _ in stream:
                pass
    threading.Thread(target=run, daemon=True).start()


DEFAULT_ROOM_ARGS = ["--device", "0", "--device", "1", "--device", "2"]


def start_monitor(scratch, args=DEFAULT_ROOM_ARGS, scene=None):
    env = dict(os.environ, TMPDIR=scratch, XDG_CONFIG_HOME=scratch)
    env.pop("HALVEX_SIM_SCENE", None)
    if scene is not None:
        env["HALVEX_SIM_SCENE"] = scene
    monitor = subprocess.Popen([ARGS.monitor, "--plain", "--web", "127.0.0.1:0", *args],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=env, text=True)
    for line in monitor.stdout:
        if line.startswith("connect ") and " web=" in line:
            url = line.split(" web=", 1)[1].split()[0]
            break
    else:
        raise RuntimeError("the monitor named no web view: " + monitor.stderr.read())
    drain(monitor.stdout)  # the frame lines are not needed
    drain(monitor.stderr)
    return monitor, url


def start_chromium(path, profile):
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--enable-unsafe-swiftshader",
             f"--user-data-dir={profile}", "--remote-debugging-port=0"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to start as root otherwise
    browser = subprocess.Popen([path, *flags, "about:blank"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in browser.stderr:
        if line.startswith("DevTools listening on "):
            port = urllib.parse.urlsplit(line.split()[-1]).port
            break
    else:
        raise RuntimeError("Chromium did not open its DevTools port")
    drain(browser.stderr)
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10) as reply:
        pages = [t for t in json.load(reply) if t["type"] == "page"]
    return browser, DevTools(pages[0]["webSocketDebuggerUrl"])


class PageTest(unittest.TestCase):
    """A monitor with the web view and a Chromium looking at it, for the tests below."""
    SCENE = None  # a scene to serve, as JSON; None: the default room
    MONITOR_ARGS = DEFAULT_ROOM_ARGS

    @classmethod
    def setUpClass(cls):
        chromium = find_chromium()
        if not chromium:
            raise RuntimeError("no chromium on PATH: give --chromium, or install chromium "
                               "(scripts/install-deps)")
        cls.scratch = tempfile.mkdtemp(prefix="halvex-web-page-")
        scene = None
        if cls.SCENE is not None:
            scene = os.path.join(cls.scratch, "scene.json")
            with open(scene, "w") as out:
                json.dump(cls.SCENE, out)
        cls.monitor, cls.url = start_monitor(cls.scratch, cls.MONITOR_ARGS, scene)
        cls.browser, cls.page = start_chromium(chromium, os.path.join(cls.scratch, "profile"))
        cls.page.call("Page.enable")
        # Every refusal of the page's security policy, kept where the tests look.
        cls.page.call("Page.addScriptToEvaluateOnNewDocument", source=CSP_WATCH)
        cls.open_at(1280, 800)

    @classmethod
    def open_at(cls, width, height):
        """The page loaded afresh in a window of that size."""
        cls.page.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                      deviceScaleFactor=1, mobile=False)
        cls.page.call("Page.navigate", url=cls.url)

    @classmethod
    def tearDownClass(cls):
        cls.page.close()
        cls.browser.terminate()
        cls.browser.wait(timeout=30)
        cls.monitor.terminate()
        cls.monitor.wait(timeout=30)
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def tearDown(self):
        # Nothing the page does may be refused by its own security policy.
        self.assertEqual(self.csp_violations(), [])

    def csp_violations(self):
        return json.loads(self.page.evaluate("JSON.stringify(window.__cspViolations || [])"))

    def legend(self):
        text = self.page.evaluate(
            "(document.getElementById('legend') || {textContent: '{}'}).textContent")
        return json.loads(text or "{}")

    def wait_for(self, what, condition, seconds=30):
        deadline = time.monotonic() + seconds
        legend = {}
        while time.monotonic() < deadline:
            legend = self.legend()
            if condition(legend):
                return legend
            time.sleep(0.2)
        self.fail(f"the page never showed {what}; its legend: {json.dumps(legend)}")

    def painted(self):
        """Waits until the page has drawn twice since now: what it shows is on its canvas."""
        self.page.evaluate("new Promise(done => requestAnimationFrame("
                           "() => requestAnimationFrame(() => done(true))))")

    def screenshot(self, name):
        shot = base64.b64decode(self.page.call("Page.captureScreenshot", format="png")["data"])
        self.assertEqual(shot[:8], b"\x89PNG\r\n\x1a\n")
        if ARGS.screenshots:
            os.makedirs(ARGS.screenshots, exist_ok=True)
            with open(os.path.join(ARGS.screenshots, name + ".png"), "wb") as out:
                out.write(shot)

    def whole_room(self):
        return self.wait_for("the whole room",
                             lambda l: {(d["kind"], d["index"]) for d in l.get("drawn", [])}
                             == ROOM)

    def all_in_view(self, what):
        """Waits until every device is inside the picture, as a person sees it."""
        return self.wait_for(f"every device in view {what}",
                             lambda l: len(l.get("drawn", [])) == len(ROOM) and
                             all(d["view"]["inside"] for d in l["drawn"]), seconds=10)

    def press(self, key):
        for kind in ("keyDown", "keyUp"):
            self.page.call("Input.dispatchKeyEvent", type=kind, key=key, text=key,
                           windowsVirtualKeyCode=ord(key.upper()))

    def zoom_in(self):
        """Wheel turns over the middle of the view, as a person zooms in."""
        for _ in range(15):
            self.page.call("Input.dispatchMouseEvent", type="mouseWheel", x=640, y=400,
                           deltaX=0, deltaY=-300)


class RoomPageTest(PageTest):
    def test_a_ways_to_see_every_device_fit_key_and_reset(self):
        self.open_at(1280, 800)
        self.whole_room()
        self.all_in_view("when the devices first appear")
        self.screenshot("first-view-1280x800")
        self.zoom_in()
        zoomed = self.wait_for("a device out of view after zooming in",
                               lambda l: not all(d["view"]["inside"] for d in l["drawn"]))
        self.assertTrue(any(d["view"]["inside"] for d in zoomed["drawn"]), zoomed["drawn"])
        # Devices seen once the viewer has zoomed do not pull the camera back.
        self.page.evaluate("document.getElementById('fit').click()")
        self.all_in_view("after the fit button")
        self.zoom_in()
        self.wait_for("a device out of view again",
                      lambda l: not all(d["view"]["inside"] for d in l["drawn"]))
        self.press("f")
        self.all_in_view("after the F key")
        self.zoom_in()
        self.page.evaluate("document.getElementById('reset').click()")
        self.all_in_view("after reset view")

    def test_b_no_label_covers_another(self):
        self.open_at(1280, 800)
        self.whole_room()
        legend = self.all_in_view("for the labels")
        for _ in range(10):  # over a second of the room moving
            labels = legend["labels"]
            self.assertGreaterEqual(len(labels), len(ROOM) - 1, labels)  # tracker 7 may be lost
            for i, a in enumerate(labels):
                for b in labels[i + 1:]:
                    apart = (a["left"] + a["width"] <= b["left"] or
                             b["left"] + b["width"] <= a["left"] or
                             a["top"] + a["height"] <= b["top"] or
                             b["top"] + b["height"] <= a["top"])
                    self.assertTrue(apart, f"{a} covers {b}")
            time.sleep(0.1)
            legend = self.legend()
        self.screenshot("labels-1280x800")

    def test_c_a_narrow_window_keeps_the_room_clear(self):
        self.open_at(480, 800)
        self.whole_room()
        self.all_in_view("at 480 px")
        panel = self.page.evaluate(
            "JSON.stringify(document.getElementById('panel').getBoundingClientRect())")
        rect = json.loads(panel)
        self.assertLess(rect["height"], 60, rect)  # folded to its title and buttons
        self.screenshot("narrow-480x800")
        self.page.evaluate("document.getElementById('fold').click()")
        heads = self.page.evaluate(
            "[...document.querySelectorAll('#devices th')].map(c => c.textContent)")
        self.assertEqual(heads, ["device", "serial", "x (m)", "y (m)", "z (m)"])
        rect = json.loads(self.page.evaluate(
            "JSON.stringify(document.getElementById('panel').getBoundingClientRect())"))
        self.assertLessEqual(rect["height"], 800 * 0.45 + 1, rect)
        self.screenshot("narrow-480x800-panel-open")
        self.open_at(1280, 800)

    def test_frames_keep_arriving_over_an_open_stream(self):
        first = self.wait_for("frames", lambda l: l.get("frames", 0) >= 5)
        later = self.wait_for("more frames", lambda l: l["frames"] >= first["frames"] + 10)
        self.assertEqual(later["stream"], "open")
        self.assertIs(later["connected"], True)
        self.assertGreater(later["frame"], first["frame"])
        self.assertGreater(later["rate"], 5)  # the monitor's default 10 per second
        self.assertLess(later["rate"], 15)
        self.assertIn("frames/s", self.page.evaluate("document.getElementById('rate').textContent"))
        self.assertEqual(self.page.evaluate("document.getElementById('stream').textContent"),
                         "stream open")

    def test_every_device_of_the_room_is_drawn_with_its_trail_and_presses(self):
        # Tracker 7 loses its pose half a second in every five, so all five
        # devices are looked for in one frame within a few tries.
        legend = self.whole_room()
        self.assertEqual(legend["renderer"], "webgl")
        self.assertEqual(legend["grid"], {"size": 10, "cell": 1})
        self.assertIn("a line every 1 m", self.page.evaluate(
            "document.getElementById('scale').textContent"))
        for device in legend["drawn"]:
            self.assertLess(abs(device["x"]) + abs(device["z"]), 5, device)
            self.assertTrue(0 <= device["y"] < 3, device)
        legend = self.wait_for("trails and a trigger press",
                               lambda l: l["presses"]["seen"] >= 1 and
                               {t["index"] for t in l["trails"]} == {5, 6, 7} and
                               all(t["points"] > 1 for t in l["trails"]))
        # The table beside the view names the same devices.
        rows = self.page.evaluate(
            "[...document.querySelectorAll('#devices tr td:first-child')].map(c => c.textContent)")
        self.assertTrue({"L 3", "R 4", "T 5", "T 6", "D 0", "D 1", "D 2"} <= set(rows), rows)
        # With their serial numbers, from the stream's `devices` event.
        serials = dict(self.page.evaluate(
            "[...document.querySelectorAll('#devices tbody tr')]"
            ".map(r => [r.cells[0].textContent, r.cells[1].textContent])"))
        self.assertEqual(serials["L 3"], "SIM-CTL-L001")
        self.assertEqual(serials["R 4"], "SIM-CTL-R001")
        self.assertEqual(serials["D 0"], "SIM-HMD-0001")
        self.assertTrue(all(d["serial"] for d in legend["drawn"]), legend["drawn"])

    def test_the_floor_grows_under_far_devices_with_a_round_step(self):
        cases = [  # places the floor covers -> its width and step, in metres
            ([], {"size": 10, "cell": 1}),
            ([{"x": 2.2, "z": -2.2}], {"size": 10, "cell": 1}),
            ([{"x": 4.5, "z": 0}], {"size": 12, "cell": 1}),
            ([{"x": 0, "z": -9.5}], {"size": 24, "cell": 2}),
            ([{"x": 30, "z": 1}, {"x": -3, "z": 0}], {"size": 70, "cell": 5}),
            ([{"x": 1234, "z": -5}], {"size": 2800, "cell": 200}),
            ([{"x": float("nan"), "z": 0}, {"x": 1e7, "z": 0}], {"size": 10, "cell": 1}),
        ]
        for places, floor in cases:
            with self.subTest(places=places):
                got = self.page.evaluate(
                    "import('/floor_grid.js').then(m => JSON.stringify(m.floorFor(" +
                    json.dumps(places) + ")))")
                got = json.loads(got)
                self.assertEqual(got, floor)
                # Lines on whole steps from the origin, and none too dense to read.
                self.assertEqual(got["size"] % (2 * got["cell"]), 0)
                self.assertLessEqual(got["size"] / got["cell"], 20)
                for p in places:
                    if abs(p["x"]) < 1e6 and abs(p["z"]) < 1e6:
                        self.assertLess(max(abs(p["x"]), abs(p["z"])), got["size"] / 2)

    def test_d_the_page_policy_refuses_inline_script(self):
        # The policy is in force: a script put into the page by hand does not run.
        self.page.evaluate(
            "(() => { const s = document.createElement('script');"
            " s.textContent = 'window.__inlineRan = true'; document.head.appendChild(s); })()")
        deadline = time.monotonic() + 10
        while not self.csp_violations() and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertIsNone(self.page.evaluate("window.__inlineRan"))
        self.assertEqual([v["directive"] for v in self.csp_violations()], ["script-src-elem"])
        self.page.evaluate("window.__cspViolations = []")

    def test_the_picture_is_not_blank(self):
        self.wait_for("the room's devices", lambda l: len(l.get("drawn", [])) >= 4)
        self.painted()
        self.screenshot("room")
        # A canvas that draws nothing stays one colour; a drawn room does not.
        colours = self.page.evaluate("""(() => {
            const c = document.querySelector('#view canvas');
            const g = document.createElement('canvas');
            g.width = 64; g.height = 40;
            const x = g.getContext('2d');
            x.drawImage(c, 0, 0, 64, 40);
            const d = x.getImageData(0, 0, 64, 40).data;
            const seen = new Set();
            for (let i = 0; i < d.length; i += 4) seen.add(d[i] + ',' + d[i + 1] + ',' + d[i + 2]);
            return seen.size;
        })()""")
        self.assertGreater(colours, 20)

    # Runs last (unittest takes the tests in the order of their names): it ends the monitor.
    def test_when_the_run_ends_the_page_says_so_and_clears_its_badges(self):
        self.wait_for("frames", lambda l: l.get("frames", 0) >= 2 and l["stream"] == "open")
        self.monitor.terminate()
        self.assertEqual(self.monitor.wait(timeout=30), 0)
        legend = self.wait_for("the end of the run", lambda l: l.get("stream") == "ended")
        self.assertIsNone(legend["connected"])
        self.assertEqual(legend["rate"], 0)
        self.assertTrue(legend["ended"])
        text = lambda id: self.page.evaluate(f"document.getElementById('{id}').textContent")
        self.assertEqual(text("stream"), "ended")
        self.assertEqual(text("runtime"), "runtime: –")
        # The last frame stays, its number and time, its rows and its devices drawn.
        self.assertIsInstance(legend["frame"], int)
        self.assertTrue(text("rate").startswith(f"run ended · last frame {legend['frame']} · "),
                        text("rate"))
        self.assertTrue(text("rate").endswith(" s") and "–" not in text("rate"), text("rate"))
        rows = self.page.evaluate("document.querySelectorAll('#devices tbody tr').length")
        self.assertGreaterEqual(rows, 4)
        self.assertGreaterEqual(len(legend["drawn"]), 4)
        self.painted()
        self.screenshot("ended")


# A room with a device far beyond the default floor, whose serial is markup
# (a scene's labels are printable ASCII without spaces).
FAR_ROOM = {"devices": [
    {"index": 3, "class": "controller", "role": "left_hand", "label": "SIM-CTL-L001",
     "motion": {"type": "static", "position": [-0.3, 1.0, -0.3]}},
    {"index": 5, "class": "generic_tracker", "label": "FAR-<b>x</b>",
     "motion": {"type": "static", "position": [24.0, 1.0, -6.0]}}]}


class FarRoomPageTest(PageTest):
    SCENE = FAR_ROOM
    MONITOR_ARGS = []

    def test_a_far_device_stands_on_the_floor_and_its_serial_is_text(self):
        # Both in view once the camera framed them (at the next picture drawn).
        legend = self.wait_for("both devices in view with their serials",
                               lambda l: len(l.get("drawn", [])) == 2 and
                               all(d["serial"] and d["view"]["inside"] for d in l["drawn"]))
        self.screenshot("far-room")
        # The floor reaches beyond the tracker 24 m out, in steps of 5 m.
        self.assertEqual(legend["grid"], {"size": 50, "cell": 5})
        self.assertEqual(self.page.evaluate("document.getElementById('scale').textContent"),
                         "grid: a line every 5 m · floor 50 m × 50 m")
        # The serial as the runtime gave it, as text: no element made of it.
        cells = dict(self.page.evaluate(
            "[...document.querySelectorAll('#devices tbody tr')]"
            ".map(r => [r.cells[0].textContent, r.cells[1].textContent])"))
        self.assertEqual(cells["T 5"], FAR_ROOM["devices"][1]["label"])
        self.assertIsNone(self.page.evaluate("document.querySelector('#devices b')"))


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--monitor", required=True)
    parser.add_argument("--chromium")
    parser.add_argument("--screenshots")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
