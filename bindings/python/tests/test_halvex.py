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
import re
import subprocess
import sys
import textwrap
import threading
from pathlib import Path
from typing import Dict, Iterator, List

import pytest

BINDING_DIR = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(BINDING_DIR))

import halvex  # noqa: E402
from conftest import required_env  # noqa: E402

# The smallest scene the project ships: the tests below know every answer in it.
MINIMAL_SCENE = BINDING_DIR.parents[1] / "simvr" / "examples" / "minimal.json"


def as_float(*values: float) -> tuple:
    """What the runtime's 32-bit floats read as once widened to double."""
    return tuple(ctypes.c_float(v).value for v in values)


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


class _OnePoseBuffer:
    """Stands in for GetTrackedObjectPose as the library has it: one buffer that
    every call rewrites with its device's matrix. Copying device 3's matrix
    out of it waits until the call for device 5 has either been held back by
    the binding's pose buffer lock or reached the library."""

    def __init__(self) -> None:
        self.buffer = [0.0] * 12
        self.copying_3 = threading.Event()
        self.second_arrived = threading.Event()

    @staticmethod
    def matrix(device: int) -> List[float]:
        return [float(100 * device + k) for k in range(12)]

    def GetTrackedObjectPose(self, index: int) -> object:  # noqa: N802 (the export's name)
        self.buffer[:] = self.matrix(index)
        if index == 5:
            self.second_arrived.set()
        return self

    def __getitem__(self, elements: slice) -> List[float]:
        if self.buffer == self.matrix(3):
            self.copying_3.set()
            assert self.second_arrived.wait(60)
        return self.buffer[elements]


class _LockNoticingWaiters:
    """The binding's pose buffer lock, telling when a thread has to wait for it."""

    def __init__(self, waiting: threading.Event) -> None:
        self._lock = threading.Lock()
        self._waiting = waiting

    def __enter__(self) -> None:
        if not self._lock.acquire(blocking=False):
            self._waiting.set()
            self._lock.acquire()

    def __exit__(self, *exc: object) -> None:
        self._lock.release()


def test_pose_matrix_is_copied_before_another_call_rewrites_the_buffer(
        monkeypatch: pytest.MonkeyPatch, library_path: str) -> None:
    # The library has one pose buffer; ctypes lets go of the interpreter lock
    # during a call, so without the binding's lock around the call and the
    # copy, another thread's call rewrites the buffer while it is copied.
    host = halvex.load(library_path)
    lib = _OnePoseBuffer()
    host.lib = lib  # type: ignore[assignment]
    monkeypatch.setattr(halvex._binding, "_POSE_BUFFER", _LockNoticingWaiters(lib.second_arrived))
    got: Dict[int, tuple] = {}
    first = threading.Thread(target=lambda: got.setdefault(3, host.pose_matrix(3)))
    second = threading.Thread(target=lambda: got.setdefault(5, host.pose_matrix(5)))
    first.start()
    assert lib.copying_3.wait(60)
    second.start()
    first.join()
    second.join()
    assert got == {3: tuple(lib.matrix(3)), 5: tuple(lib.matrix(5))}


class _HeldCalls:
    """Stands in for the library's exports: each call says it has begun, then
    waits until the test lets it return."""

    def __init__(self) -> None:
        self.begun = {name: threading.Event() for name in ("init", "position")}
        self.finish = threading.Event()

    def _held(self, name: str, answer: object) -> object:
        self.begun[name].set()
        assert self.finish.wait(60)
        return answer

    def InitOpenVRConnection(self) -> object:  # noqa: N802 (the export's name)
        return self._held("init", 0)

    def GetTrackedObjectXPosition(self, index: int) -> object:  # noqa: N802
        return self._held("position", 1.0)

    GetTrackedObjectYPosition = GetTrackedObjectZPosition = GetTrackedObjectXPosition


@pytest.mark.parametrize("first, then", [("position", "init"), ("init", "position")])
def test_init_overlaps_no_other_call(library_path: str, first: str, then: str) -> None:
    host = halvex.load(library_path)
    calls = _HeldCalls()
    host.lib = calls  # type: ignore[assignment]
    run = {"init": host.init, "position": lambda: host.position(3)}
    threads = [threading.Thread(target=run[name]) for name in (first, then)]
    threads[0].start()
    assert calls.begun[first].wait(60)
    threads[1].start()
    # The second call stays out of the library while the first is in it.
    assert not calls.begun[then].wait(0.2)
    calls.finish.set()
    assert calls.begun[then].wait(60)
    for thread in threads:
        thread.join()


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
    ("quaternion", -(2**31), (0.5, 0.5, 0.5, 0.5)),
    ("pose_matrix", 64, (0.0,) * 12),
    ("pose_matrix", 2**31 - 1, (0.0,) * 12),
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
    for query, called in ((host.position, "device index"), (host.quaternion, "device index"),
                          (host.pose_matrix, "device index"),
                          (host.tracker_index, "tracker number")):
        with pytest.raises(error) as caught:
            query(index)  # type: ignore[arg-type]
        assert isinstance(caught.value, halvex.HalvexError)
        assert str(caught.value).startswith(called)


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


def test_bad_c_runtime_is_a_halvex_error_naming_it(tmp_path: Path, library_path: str) -> None:
    missing = str(tmp_path / "no-such-libc.so")
    with pytest.raises(halvex.HalvexError, match="c_runtime") as caught:
        halvex.load(library_path, c_runtime=missing)
    assert missing in str(caught.value)


def test_windows_load_frees_with_the_runtime_the_dll_imports(
        monkeypatch: pytest.MonkeyPatch, library_path: str) -> None:
    # Stands in for a Windows host: the C runtime is asked of the loaded file's
    # import table, here a DLL that imports free from msvcrt.dll, which this
    # machine then cannot load; the error shows which runtime was chosen.
    monkeypatch.setattr(halvex._binding, "c_runtime_of", lambda path: "msvcrt.dll")
    monkeypatch.setattr(halvex._binding.sys, "platform", "win32")
    with pytest.raises(halvex.HalvexError, match="'msvcrt.dll' given as c_runtime"):
        halvex._binding._c_free(None, library_path)


def test_exports_table_is_read_only() -> None:
    with pytest.raises(TypeError):
        halvex.EXPORTS["InitOpenVRConnection"] = (ctypes.c_bool, ())  # type: ignore[index]


# --- Init error names ---------------------------------------------------------


@pytest.mark.parametrize("code, name", [
    (0, "VRInitError_None"),
    (100, "VRInitError_Init_InstallationNotFound"),
    (108, "VRInitError_Init_HmdNotFound"),
    (121, "VRInitError_Init_NoServerForBackgroundApp"),
    (4242, "4242"),     # a newer runtime's value: its number
    (-7, "-7"),
])
def test_init_error_name(code: int, name: str) -> None:
    assert halvex.init_error_name(code) == name


def test_init_error_name_refuses_what_is_not_an_int() -> None:
    for code in ("108", 108.0, None, True):
        with pytest.raises(halvex.HalvexError):
            halvex.init_error_name(code)  # type: ignore[arg-type]


def test_init_error_names_agree_with_the_c_table() -> None:
    root = BINDING_DIR.parents[1]
    values = dict(re.findall(r"^\s*(VRInitError_\w+) = (-?\d+),",
                             (root / "common" / "openvr-1.0" / "include" / "openvr.h").read_text(),
                             re.MULTILINE))
    table = root / "common" / "openvr_names" / "include" / "openvr_names" / "init_error_names.h"
    named = re.findall(r"\{vr::(VRInitError_\w+), \"(\w+)\"", table.read_text())
    assert named, f"no names found in {table.name}"
    assert {int(values[enum]): name for enum, name in named} == dict(halvex.INIT_ERROR_NAMES)


# --- The simulated runtime, set up by the binding ------------------------------

LOADER_VARIABLES = ("VR_OVERRIDE", "VR_CONFIG_PATH", "VR_LOG_PATH", "VR_PATHREG_OVERRIDE",
                    "HALVEX_LIBRARY", "HALVEX_SIM_SCENE")


def test_simulated_connects_and_puts_the_environment_back(tmp_path: Path,
                                                          library_path: str) -> None:
    answers = run_host(f"""
        import halvex, json, os
        names = {LOADER_VARIABLES!r}
        os.environ["VR_OVERRIDE"] = "before"
        for name in names[1:-2]:
            os.environ.pop(name, None)
        os.environ["HALVEX_SIM_SCENE"] = "before"
        with halvex.simulated({str(MINIMAL_SCENE)!r}) as runtime:
            inside = {{name: os.environ.get(name) for name in names}}
            vr = halvex.load()
            status = vr.init()
            right, press = vr.right_controller(), vr.trigger_press()
        after = {{name: os.environ.get(name) for name in names}}
        print(json.dumps([runtime, inside, status, right, press, after,
                          os.path.exists(os.path.dirname(inside["VR_LOG_PATH"]))]))
    """, {"HALVEX_LIBRARY": library_path})
    runtime, inside, status, right, press, after, scratch_left = answers
    assert runtime == required_env("HALVEX_SIM_RUNTIME_DIR")
    assert inside["VR_OVERRIDE"] == runtime
    assert inside["HALVEX_LIBRARY"] == library_path
    assert inside["HALVEX_SIM_SCENE"] == str(MINIMAL_SCENE)
    assert [status, right, press] == [0, 3, list(as_float(0.25, 1.0, -0.5))]
    assert after == {"VR_OVERRIDE": "before", "VR_CONFIG_PATH": None, "VR_LOG_PATH": None,
                     "VR_PATHREG_OVERRIDE": None, "HALVEX_LIBRARY": library_path,
                     "HALVEX_SIM_SCENE": "before"}
    assert not scratch_left


def test_simulated_finds_the_installed_runtime_beside_the_library(tmp_path: Path,
                                                                 library_path: str) -> None:
    lib = tmp_path / "prefix" / "lib"
    runtime = lib / "halvex" / "simulated-runtime"
    (runtime / "bin" / "linux64").mkdir(parents=True)
    (lib / "libHalvex.so.1").symlink_to(library_path)
    built = Path(required_env("HALVEX_SIM_RUNTIME_DIR")) / "bin" / "linux64" / "vrclient.so"
    (runtime / "bin" / "linux64" / "vrclient.so").symlink_to(built)
    answers = run_host(f"""
        import halvex, json
        with halvex.simulated(library={str(lib / "libHalvex.so.1")!r}) as found:
            print(json.dumps([found, halvex.load().init()]))
    """, {"HALVEX_LIBRARY": ""})
    assert answers == [str(runtime), 0]


@pytest.mark.parametrize("arguments, words", [
    ({"runtime": "/nonexistent/runtime"}, "not a runtime directory"),
    ({"scene": "/nonexistent/scene.json"}, "no scene file '/nonexistent/scene.json'"),
    ({"library": "/nonexistent/libHalvex.so.1"}, "cannot load the Halvex library"),
])
def test_simulated_refuses_with_a_halvex_error(library_path: str, arguments: Dict[str, str],
                                               words: str) -> None:
    before = dict(os.environ)
    with pytest.raises(halvex.HalvexError, match=re.escape(words)):
        with halvex.simulated(**{"library": library_path, **arguments}):
            pass
    assert dict(os.environ) == before


def test_simulated_without_a_runtime_beside_the_library_says_where_it_looked(
        tmp_path: Path, library_path: str) -> None:
    (tmp_path / "libHalvex.so.1").symlink_to(library_path)
    answers = run_host(f"""
        import halvex, json
        try:
            with halvex.simulated(library={str(tmp_path / "libHalvex.so.1")!r}):
                pass
        except halvex.HalvexError as error:
            print(json.dumps(str(error)))
    """, {"HALVEX_LIBRARY": ""})
    assert isinstance(answers, str)
    assert str(tmp_path / "halvex" / "simulated-runtime") in answers
    assert "runtime=" in answers
