"""relative_pose.py as a user runs it: against the simulated runtime through
the real loader, in a still room whose answers are known (still_room.json),
and its arithmetic on poses worked out by hand.

Needs HALVEX_LIBRARY, HALVEX_SIM_RUNTIME_DIR and HALVEX_BINDING_DIR (the
Python package's directory); ctest passes them.
"""

from __future__ import annotations

import math
import os
import subprocess
import sys
from pathlib import Path
from typing import Dict, List

import pytest

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import relative_pose as rp  # noqa: E402

H = math.sqrt(0.5)
TURN_Y = (H, 0.0, H, 0.0)    # 90 degrees about +y: +x goes to -z
TURN_X = (H, H, 0.0, 0.0)    # 90 degrees about +x: +y goes to +z
IDENTITY = (1.0, 0.0, 0.0, 0.0)


def required(name: str) -> str:
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run this through ctest, or set it by hand")
    return value


def close(a, b, tolerance=1e-6):
    return len(a) == len(b) and all(abs(x - y) <= tolerance for x, y in zip(a, b))


def matrix_of(position, q) -> List[List[float]]:
    """[R | t] of a unit quaternion and a position, from the rotated axes."""
    columns = [rp.rotate(q, axis) for axis in ((1, 0, 0), (0, 1, 0), (0, 0, 1))]
    return [[columns[c][r] for c in range(3)] + [position[r]] for r in range(3)]


@pytest.mark.parametrize("reference, device, position, quaternion", [
    # the reference at the origin, unturned: the room's own numbers
    (((0, 0, 0), IDENTITY), ((1, 2, 3), TURN_X), (1, 2, 3), TURN_X),
    # only moved: the difference of the positions
    (((1, 0, -2), IDENTITY), ((1, 1, -3), IDENTITY), (0, 1, -1), IDENTITY),
    # turned about +y: the room's -z is the reference's +x
    (((1, 0, -2), TURN_Y), ((1, 1, -3), IDENTITY), (1, 1, 0), (H, 0, -H, 0)),
    (((1, 0, -2), TURN_Y), ((3, 0.5, -2), TURN_X), (0, 0.5, 2), (0.5, 0.5, -0.5, 0.5)),
    # the device seen from itself
    (((3, 0.5, -2), TURN_X), ((3, 0.5, -2), TURN_X), (0, 0, 0), IDENTITY),
    # -q is q: the answer keeps w >= 0
    (((0, 0, 0), tuple(-v for v in TURN_Y)), ((0, 0, 0), TURN_Y), (0, 0, 0), IDENTITY),
])
def test_the_arithmetic_gives_the_poses_worked_out_by_hand(reference, device, position,
                                                           quaternion):
    got_position, got_q = rp.relative_pose(reference[0], reference[1], device[0], device[1])
    assert close(got_position, position), got_position
    assert close(got_q, quaternion), got_q
    # The matrix form says the same, and the reference's pose times the
    # relative one is the device's again.
    relative = rp.relative_matrix(matrix_of(*reference), matrix_of(*device))
    assert close(sum(relative, []), sum(matrix_of(position, quaternion), []))
    back = [[sum(matrix_of(*reference)[r][k] * relative[k][c] for k in range(3)) +
             (matrix_of(*reference)[r][3] if c == 3 else 0.0) for c in range(4)]
            for r in range(3)]
    assert close(sum(back, []), sum(matrix_of(*device), []))


def runtime_env(scratch: Path) -> Dict[str, str]:
    (scratch / "config").mkdir()
    (scratch / "log").mkdir()
    env = {k: v for k, v in os.environ.items() if k != "HALVEX_SIM_SCENE"}
    env.update({
        "HALVEX_SIM_STRICT": "1",
        "VR_OVERRIDE": required("HALVEX_SIM_RUNTIME_DIR"),
        "VR_CONFIG_PATH": str(scratch / "config"),
        "VR_LOG_PATH": str(scratch / "log"),
        "VR_PATHREG_OVERRIDE": str(scratch / "no-path-registry.vrpath"),
        "XDG_CONFIG_HOME": str(scratch),
        "HOME": str(scratch),
        "HALVEX_SIM_SCENE": str(HERE / "still_room.json"),
        "HALVEX_LIBRARY": required("HALVEX_LIBRARY"),
        "PYTHONPATH": required("HALVEX_BINDING_DIR"),
        "PYTHONDONTWRITEBYTECODE": "1",
    })
    return env


def run(args: List[str], env: Dict[str, str]) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, str(HERE / "relative_pose.py"), *args], env=env,
                          capture_output=True, text=True, timeout=60)


@pytest.mark.parametrize("reference, device, position, quaternion, rows", [
    (5, 6, (1, 1, 0), (H, 0, -H, 0), [[0, 0, -1, 1], [0, 1, 0, 1], [1, 0, 0, 0]]),
    (5, 7, (0, 0.5, 2), (0.5, 0.5, -0.5, 0.5), [[0, -1, 0, 0], [0, 0, -1, 0.5], [1, 0, 0, 2]]),
    (6, 5, (0, -1, 1), (H, 0, H, 0), [[0, 0, 1, 0], [0, 1, 0, -1], [-1, 0, 0, 1]]),
    (7, 7, (0, 0, 0), IDENTITY, [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0]]),
])
def test_the_example_reads_the_still_room_through_the_loader(tmp_path, reference, device,
                                                              position, quaternion, rows):
    result = run([str(reference), str(device)], runtime_env(tmp_path))
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0] == (f"device {device} in the frame of device {reference} "
                        "(metres; quaternion w x y z)")
    numbers = {}
    for line in lines[1:]:
        name, *values = line.split()
        numbers.setdefault(name, []).append([float(v) for v in values])
    assert close(numbers["position"][0], position), lines
    assert close(numbers["quaternion"][0], quaternion), lines
    assert len(numbers["matrix"]) == 3
    for got, wanted in zip(numbers["matrix"], rows):
        assert close(got, wanted), lines


@pytest.mark.parametrize("args", [[], ["5"], ["five", "6"], ["5", "6", "7"]])
def test_wrong_arguments_say_how_to_use_it(tmp_path, args):
    result = run(args, runtime_env(tmp_path))
    assert result.returncode == 2
    assert result.stdout == ""
    assert result.stderr.startswith(("usage: relative_pose.py", "relative_pose.py: not device"))
