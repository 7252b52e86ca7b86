"""The Python binding as a Python host uses it: libHalvex through ctypes,
connected to the simulated runtime through the real loader.

Needs HALVEX_LIBRARY (the built libHalvex) and HALVEX_SIM_RUNTIME_DIR (the
simulated runtime's directory); ctest passes both.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import json
import os
import subprocess
import sys
import textwrap
from pathlib import Path
from typing import Dict, Iterator

import pytest

BINDING_DIR = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(BINDING_DIR))

import halvex  # noqa: E402

# The scene every scene-serving runtime must accept, as the project ships it.
MINIMAL_SCENE = BINDING_DIR.parents[1] / "simvr" / "scenes" / "minimal.json"


def as_float(*values: float) -> tuple:
    """What the runtime's 32-bit floats read as once widened to double."""
    return tuple(ctypes.c_float(v).value for v in values)


def required_env(name: str) -> str:
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run this through ctest, or set it by hand")
    return value


@pytest.fixture(scope="session")
def library_path() -> str:
    return required_env("HALVEX_LIBRARY")


def runtime_env(scratch: Path, scene: Path | None) -> Dict[str, str]:
    """The loader's environment for the simulated runtime, kept inside `scratch`."""
    (scratch / "config").mkdir(parents=True, exist_ok=True)
    (scratch / "log").mkdir(parents=True, exist_ok=True)
    env = {
        "VR_OVERRIDE": required_env("HALVEX_SIM_RUNTIME_DIR"),
        "VR_CONFIG_PATH": str(scratch / "config"),
        "VR_LOG_PATH": str(scratch / "log"),
        "VR_PATHREG_OVERRIDE": str(scratch / "no-path-registry.vrpath"),
        "XDG_CONFIG_HOME": str(scratch),
    }
    if scene is not None:
        env["HALVEX_SIM_SCENE"] = str(scene)
    return env


def run_host(code: str, env: Dict[str, str]) -> object:
    """Runs `code` as a Python host of its own, with a freshly loaded library;
    what it prints is read back as JSON."""
    full_env = {k: v for k, v in os.environ.items() if k != "HALVEX_SIM_SCENE"}
    full_env.update(env)
    full_env["PYTHONPATH"] = os.pathsep.join(
        [str(BINDING_DIR)] + ([full_env["PYTHONPATH"]] if full_env.get("PYTHONPATH") else []))
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=full_env,
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


@pytest.fixture(scope="module")
def scene_host(tmp_path_factory: pytest.TempPathFactory, library_path: str) -> Iterator[halvex.Halvex]:
    """This process's library, connected to the simulated runtime serving MINIMAL_SCENE."""
    scratch = tmp_path_factory.mktemp("scene")
    with pytest.MonkeyPatch.context() as patch:
        for name, value in runtime_env(scratch, MINIMAL_SCENE).items():
            patch.setenv(name, value)
        host = halvex.load(library_path)
        assert host.init() == 0
        yield host


# --- Against the minimal scene ----------------------------------------------


def test_connects(scene_host: halvex.Halvex) -> None:
    assert scene_host.is_connected() is True


def test_controller_roles(scene_host: halvex.Halvex) -> None:
    assert scene_host.right_controller() == 3
    assert scene_host.right_controller_index() == 3
    assert scene_host.left_controller() is None
    assert scene_host.left_controller_index() == halvex.INVALID_DEVICE_INDEX


def test_generic_trackers(scene_host: halvex.Halvex) -> None:
    assert scene_host.tracker_count() == 1
    assert scene_host.tracker_index(0) == 5
    assert scene_host.tracker_index(1) == 0
    assert scene_host.highest_tracker() == 5


def test_tracker_pose(scene_host: halvex.Halvex) -> None:
    assert scene_host.position(5) == as_float(1.0, 1.25, 0.5)
    assert scene_host.quaternion(5) == (1.0, 0.0, 0.0, 0.0)
    assert scene_host.pose_matrix(5) == (1.0, 0.0, 0.0, 1.0,
                                         0.0, 1.0, 0.0, 1.25,
                                         0.0, 0.0, 1.0, 0.5)


def test_pose_matrix_is_a_copy_not_the_library_buffer(scene_host: halvex.Halvex) -> None:
    tracker = scene_host.pose_matrix(5)
    controller = scene_host.pose_matrix(3)
    assert tracker[3::4] == as_float(1.0, 1.25, 0.5)
    assert controller[3::4] == as_float(0.25, 1.0, -0.5)


def test_trigger_press_once_then_none(scene_host: halvex.Halvex) -> None:
    press = scene_host.trigger_press()
    assert press == as_float(0.25, 1.0, -0.5)
    assert all(type(v) is float for v in press)
    assert scene_host.trigger_press() is None
    assert scene_host.trigger_press_raw() == (0.0, 0.0, 0.0)


# --- Any connection or none ---------------------------------------------------


@pytest.mark.parametrize("query, index, answer", [
    ("position", 64, (0.0, 0.0, 0.0)),
    ("position", -1, (0.0, 0.0, 0.0)),
    ("quaternion", 64, (0.5, 0.5, 0.5, 0.5)),
    ("quaternion", halvex._INT32_MIN, (0.5, 0.5, 0.5, 0.5)),
    ("pose_matrix", 64, (0.0,) * 12),
    ("pose_matrix", halvex._INT32_MAX, (0.0,) * 12),
])
def test_index_outside_the_slots(library_path: str, query: str, index: int, answer: tuple) -> None:
    assert getattr(halvex.load(library_path), query)(index) == answer


@pytest.mark.parametrize("index, error", [
    (2**31, ValueError),       # would wrap to -2**31
    (2**32 + 5, ValueError),   # would wrap to device 5
    (-(2**31) - 1, ValueError),
    (1.0, TypeError),
    (True, TypeError),
])
def test_index_that_ctypes_would_wrap_is_refused(library_path: str, index: object,
                                                 error: type) -> None:
    host = halvex.load(library_path)
    for query in (host.position, host.quaternion, host.pose_matrix, host.tracker_index):
        with pytest.raises(error):
            query(index)  # type: ignore[arg-type]


def test_without_runtime_init_is_100_and_queries_answer_empty(tmp_path: Path,
                                                              library_path: str) -> None:
    env = runtime_env(tmp_path, None)
    env["VR_OVERRIDE"] = str(tmp_path / "no-runtime-here")
    answers = run_host(f"""
        import halvex, json
        vr = halvex.load({library_path!r})
        print(json.dumps([vr.init(), vr.right_controller(), vr.tracker_count(),
                          vr.highest_tracker(), vr.position(3), vr.pose_matrix(3),
                          vr.trigger_press()]))
    """, env)
    assert answers == [100, None, 0, 0, [0.0] * 3, [0.0] * 12, None]


@pytest.mark.parametrize("how", ["HALVEX_LIBRARY", "default name"])
def test_library_is_found_without_a_path_argument(tmp_path: Path, library_path: str,
                                                  how: str) -> None:
    env = runtime_env(tmp_path, None)
    if how == "HALVEX_LIBRARY":
        env["HALVEX_LIBRARY"] = library_path
    else:
        env["HALVEX_LIBRARY"] = ""
        env["LD_LIBRARY_PATH"] = str(Path(library_path).parent)
    loaded = run_host("import halvex, json; print(json.dumps(halvex.load().path))", env)
    assert loaded == (library_path if how == "HALVEX_LIBRARY" else halvex.DEFAULT_LIBRARY)


def test_unloadable_library_is_a_clear_error(tmp_path: Path) -> None:
    missing = str(tmp_path / "libHalvex.so.1")
    with pytest.raises(halvex.HalvexError, match="HALVEX_LIBRARY") as caught:
        halvex.load(missing)
    assert missing in str(caught.value)


def test_library_without_the_exports_names_every_missing_one() -> None:
    libc = ctypes.util.find_library("c")
    assert libc is not None
    with pytest.raises(halvex.HalvexError) as caught:
        halvex.load(libc)
    message = str(caught.value)
    assert libc in message
    for name in halvex.EXPORTS:
        assert name in message
