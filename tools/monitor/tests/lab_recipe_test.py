"""The lab recipe's commands on a short run: the monitor records at 1000 Hz
with --record, and the recording is read by the recipe's readers, Python's
csv module, pandas and GNU Octave's textscan, to the same values, its clock
anchors beside the wall clock.

Usage: lab_recipe_test.py MONITOR OCTAVE_CLI EXAMPLES_LAB_DIR
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest
from datetime import datetime, timezone

MONITOR, OCTAVE, LAB = sys.argv[1:4]
sys.path.insert(0, LAB)
import read_session  # noqa: E402

FRAMES = 1500


def octave_rows(path, block_bytes):
    """The rows as Octave's reader gives them, each number to 17 digits."""
    script = (
        "addpath('%s'); [rows, clocks] = read_session('%s', %d);"
        " printf('start %%s %%s %%.17g\\n', clocks.start.utc, clocks.start.clock, clocks.start.reading);"
        " printf('end %%s %%s %%.17g\\n', clocks.end.utc, clocks.end.clock, clocks.end.reading);"
        " printf('%%.17g,%%.17g,%%.17g,%%.17g,%%.17g,%%.17g,%%.17g,%%.17g,%%.17g\\n', rows');"
        % (LAB, path, block_bytes))
    out = subprocess.run([OCTAVE, "--no-gui", "--norc", "--quiet", "--eval", script],
                         check=True, capture_output=True, text=True, timeout=120).stdout
    lines = out.splitlines()
    return lines[0].split(), lines[1].split(), [
        tuple(float(v) for v in line.split(",")) for line in lines[2:]]


class LabRecipe(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="halvex-lab-recipe-")
        cls.session = os.path.join(cls.scratch.name, "session.json")
        cls.before = time.time()
        run = subprocess.run([MONITOR, "--rate", "1000", "--frames", str(FRAMES), "--plain",
                              "--record", cls.session], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, timeout=120)
        cls.after = time.time()
        if run.returncode != 0:
            raise AssertionError("the monitor failed (%d): %s" % (run.returncode, run.stderr))
        cls.csv = os.path.join(cls.scratch.name, "session.csv")
        cls.rows, cls.notes = read_session.read_with_csv(cls.csv)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_the_recording_holds_every_frame_of_the_room(self):
        times = sorted({row[0] for row in self.rows})
        self.assertEqual(len(times) + self.notes["skipped"], FRAMES)
        self.assertGreater(len({row[1] for row in self.rows}), 1)

    def test_pandas_reads_the_same_values(self):
        table = read_session.read_with_pandas(self.csv)
        self.assertEqual(list(table.columns),
                         ["time", "device", "x", "y", "z", "qw", "qx", "qy", "qz"])
        self.assertEqual([tuple(float(v) for v in row)
                          for row in table.itertuples(index=False, name=None)], self.rows)

    def test_octave_reads_the_same_values_and_clocks(self):
        # In one block, and in blocks that end inside lines.
        start, end, rows = octave_rows(self.csv, 64 * 2**20)
        self.assertEqual(rows, self.rows)
        self.assertEqual(octave_rows(self.csv, 4093), (start, end, rows))
        self.assertEqual(start[1:3], [self.notes["start"]["utc"], self.notes["start"]["clock"]])
        self.assertEqual(float(start[3]), float(self.notes["start"]["reading"]))
        self.assertEqual(end[1:3], [self.notes["end"]["utc"], self.notes["end"]["clock"]])

    def test_the_start_anchor_is_the_wall_clock_of_the_first_frame(self):
        first = read_session.utc_of(self.notes, self.rows[0][0]).timestamp()
        self.assertGreaterEqual(first, self.before - 5)
        self.assertLessEqual(first, self.after + 5)
        end = datetime.strptime(self.notes["end"]["utc"], "%Y-%m-%dT%H:%M:%S.%fZ")
        end = end.replace(tzinfo=timezone.utc).timestamp()
        self.assertLessEqual(first, end)
        self.assertLessEqual(end, self.after + 5)

    def test_the_events_file_reads_in_pandas_too(self):
        import pandas

        events = pandas.read_csv(os.path.join(self.scratch.name, "session-events.csv"),
                                 comment="#", float_precision="round_trip")
        self.assertEqual(list(events.columns), ["time", "device", "type", "button", "x", "y", "z"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
