"""The sixteen exports of libHalvex through ctypes, typed, with Python values."""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import sys
import threading
from ctypes import POINTER, c_bool, c_double, c_int32, c_uint32
from types import MappingProxyType
from types import TracebackType
from typing import Any, Callable, Mapping, Optional, Tuple, Type

from ._errors import HalvexError, HalvexTypeError, HalvexValueError
from ._pe_imports import c_runtime_of

DEFAULT_LIBRARY = "Halvex.dll" if sys.platform == "win32" else "libHalvex.so.1"

# vr::k_unTrackedDeviceIndexInvalid: no device holds the asked-for role.
INVALID_DEVICE_INDEX = 0xFFFFFFFF

_INT32_MIN, _INT32_MAX = -(2**31), 2**31 - 1

# name: (restype, argtypes), as declared in halvex.h. Read-only: a table that
# someone retyped would make every later load misread the answers.
EXPORTS: Mapping[str, Tuple[Any, Tuple[Any, ...]]] = MappingProxyType({
    "InitOpenVRConnection": (c_int32, ()),
    "IsOpenVRConnected": (c_bool, ()),
    "GetTrackedObjectXPosition": (c_double, (c_int32,)),
    "GetTrackedObjectYPosition": (c_double, (c_int32,)),
    "GetTrackedObjectZPosition": (c_double, (c_int32,)),
    "GetTrackedObjectQuaternionW": (c_double, (c_int32,)),
    "GetTrackedObjectQuaternionX": (c_double, (c_int32,)),
    "GetTrackedObjectQuaternionY": (c_double, (c_int32,)),
    "GetTrackedObjectQuaternionZ": (c_double, (c_int32,)),
    "GetTrackedObjectPose": (POINTER(c_double), (c_int32,)),
    "GetLeftControllerIndex": (c_uint32, ()),
    "GetRightControllerIndex": (c_uint32, ()),
    "GetNumberOfGenericTrackers": (c_uint32, ()),
    "GetGenericTrackerIndex": (c_uint32, (c_int32,)),
    "GetCurrentHighestGenericTrackerIndex": (c_uint32, ()),
    "GetControllerPositionAtTriggerPress": (POINTER(c_double), ()),
})

Vector3 = Tuple[float, float, float]
Quaternion = Tuple[float, float, float, float]
PoseMatrix = Tuple[
    float, float, float, float, float, float, float, float, float, float, float, float
]


class _SharedExclusiveLock:
    """Many holders at once in shared mode, or one alone in exclusive mode; a
    thread waiting for exclusive mode lets no new holder in before it.

        with lock.shared: ...       with lock.exclusive: ...
    """

    def __init__(self) -> None:
        self.mutex = threading.Lock()
        self.changed = threading.Condition(self.mutex)
        self.holders = 0  # in shared mode
        self.exclusive_held = False
        self.exclusive_waiting = 0
        self.shared = _Shared(self)
        self.exclusive = _Exclusive(self)


class _Shared:
    def __init__(self, lock: _SharedExclusiveLock) -> None:
        self._lock = lock

    def __enter__(self) -> None:
        lock = self._lock
        with lock.mutex:
            while lock.exclusive_held or lock.exclusive_waiting:
                lock.changed.wait()
            lock.holders += 1

    def __exit__(self, kind: Optional[Type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        lock = self._lock
        with lock.mutex:
            lock.holders -= 1
            if lock.holders == 0 and lock.exclusive_waiting:
                lock.changed.notify_all()


class _Exclusive:
    def __init__(self, lock: _SharedExclusiveLock) -> None:
        self._lock = lock

    def __enter__(self) -> None:
        lock = self._lock
        with lock.mutex:
            lock.exclusive_waiting += 1
            try:
                while lock.exclusive_held or lock.holders:
                    lock.changed.wait()
            except BaseException:  # interrupted: those held back for it go on
                lock.exclusive_waiting -= 1
                lock.changed.notify_all()
                raise
            lock.exclusive_waiting -= 1
            lock.exclusive_held = True

    def __exit__(self, kind: Optional[Type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        lock = self._lock
        with lock.mutex:
            lock.exclusive_held = False
            lock.changed.notify_all()


# What the library's calls share is process-wide (its connection and the one
# pose matrix buffer), so the locks are too, whichever Halvex object calls.
# ctypes lets go of the interpreter lock during a call, so calls from several
# threads do run at once. InitOpenVRConnection must overlap no other call: it
# takes _CALLS exclusively, every other call shares it. GetTrackedObjectPose
# writes the one buffer: its call and the copy of the 12 values also hold
# _POSE_BUFFER, so no other call rewrites them in between.
_CALLS = _SharedExclusiveLock()
_POSE_BUFFER = threading.Lock()


class _LinkMap(ctypes.Structure):
    # The head of glibc's struct link_map: the load address, then the file name.
    _fields_ = [("l_addr", ctypes.c_size_t), ("l_name", ctypes.c_char_p)]


_RTLD_DI_LINKMAP = 2


def loaded_file(library: ctypes.CDLL) -> Optional[str]:
    """The absolute path of the file the dynamic loader opened for `library`
    (a bare name resolved through the search path as it was); None when the
    platform does not say."""
    if sys.platform == "win32":
        buffer = ctypes.create_unicode_buffer(32768)
        kernel32 = ctypes.WinDLL("kernel32")
        length = kernel32.GetModuleFileNameW(ctypes.c_void_p(library._handle), buffer, len(buffer))
        return buffer.value if 0 < length < len(buffer) else None
    dlinfo = getattr(ctypes.CDLL(None), "dlinfo", None)
    if dlinfo is None:
        return None
    dlinfo.restype = ctypes.c_int
    dlinfo.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p]
    link_map = ctypes.POINTER(_LinkMap)()
    if dlinfo(ctypes.c_void_p(library._handle), _RTLD_DI_LINKMAP, ctypes.byref(link_map)) != 0:
        return None
    name = link_map.contents.l_name if link_map else None
    if not name:
        return None
    # A path with a slash is kept as it was given, relative ones included.
    return os.path.abspath(os.fsdecode(name))


def open_library(path: str) -> ctypes.CDLL:
    """The library at `path` through ctypes, or a HalvexError that says what to do."""
    try:
        return ctypes.CDLL(path)
    except OSError as error:
        raise HalvexError(
            f"cannot load the Halvex library '{path}': {error} "
            "(pass its path, or set HALVEX_LIBRARY)"
        ) from None


def _c_free(c_runtime: Optional[str], library_file: Optional[str]) -> Callable[[Any], None]:
    # The trigger array comes from the library's malloc, so it must go back to
    # the same C runtime's free: libc here; on Windows the runtime the DLL
    # imports free from (msvcrt.dll for MinGW builds, the UCRT for MSVC builds).
    if c_runtime is None and sys.platform == "win32":
        if library_file is None:
            raise HalvexError("cannot tell which file the Halvex DLL was loaded from, so not "
                              "which C runtime frees its trigger array; pass c_runtime=")
        c_runtime = c_runtime_of(library_file)
    if c_runtime is not None:
        try:
            runtime = ctypes.CDLL(c_runtime)
        except OSError as error:
            raise HalvexError(
                f"cannot load the C runtime '{c_runtime}' given as c_runtime: {error}"
            ) from None
        if not hasattr(runtime, "free"):
            raise HalvexError(f"the C runtime '{c_runtime}' given as c_runtime has no free()")
    else:
        runtime = ctypes.CDLL(None)
        if not hasattr(runtime, "free"):
            runtime = ctypes.CDLL(ctypes.util.find_library("c"))
    free = runtime.free
    free.restype = None
    free.argtypes = [ctypes.c_void_p]
    return free


def _int32(value: int, what: str) -> int:
    # ctypes would silently wrap a wider int into another one.
    if isinstance(value, bool) or not isinstance(value, int):
        raise HalvexTypeError(f"{what} must be an int, not {type(value).__name__}")
    if not _INT32_MIN <= value <= _INT32_MAX:
        raise HalvexValueError(f"{what} {value} does not fit a 32-bit signed integer")
    return value


def _device_or_none(index: int) -> Optional[int]:
    return None if index == INVALID_DEVICE_INDEX else index


class Halvex:
    """libHalvex, loaded, with every export typed.

    `lib` is the ctypes library itself for callers that want the raw exports;
    `path` is what was asked for, `file` the file the loader opened (None when
    the platform does not say). `c_runtime` names the C runtime whose free()
    releases the trigger array; by default libc, and on Windows the one the
    DLL imports free() from, read from its import table.

    Its methods may be called from any thread: each takes the package's lock
    (init() alone, every other method beside the others; pose_matrix() one at
    a time), so no thread sees another call's answer. The raw exports of
    `lib` take no lock.
    """

    path: str
    lib: ctypes.CDLL
    file: Optional[str]

    def __init__(
        self,
        path: Optional[str] = None,
        c_runtime: Optional[str] = None,
    ) -> None:
        if path is None:
            path = os.environ.get("HALVEX_LIBRARY") or DEFAULT_LIBRARY
        self.path = path
        self.lib = open_library(path)
        self.file = loaded_file(self.lib)

        missing = [name for name in EXPORTS if not hasattr(self.lib, name)]
        if missing:
            raise HalvexError(f"'{path}' lacks the Halvex export(s) {', '.join(missing)}")
        for name, (restype, argtypes) in EXPORTS.items():
            function = getattr(self.lib, name)
            function.restype = restype
            function.argtypes = list(argtypes)
        self._free = _c_free(c_runtime, self.file)

    # --- Connection -------------------------------------------------------

    def init(self) -> int:
        """Connects as a background application; the vr::EVRInitError, 0 on
        success. Waits for every other call to end, and holds them back while it runs."""
        with _CALLS.exclusive:
            return int(self.lib.InitOpenVRConnection())

    def is_connected(self) -> bool:
        """Whether the last connection attempt succeeded."""
        with _CALLS.shared:
            return bool(self.lib.IsOpenVRConnected())

    # --- Poses ------------------------------------------------------------

    def position(self, index: int) -> Vector3:
        """(x, y, z) in metres; zeros outside 0..63. Each coordinate is its own query."""
        i = _int32(index, "device index")
        with _CALLS.shared:
            return (
                self.lib.GetTrackedObjectXPosition(i),
                self.lib.GetTrackedObjectYPosition(i),
                self.lib.GetTrackedObjectZPosition(i),
            )

    def quaternion(self, index: int) -> Quaternion:
        """(w, x, y, z) of the device's orientation; 0.5 each outside 0..63."""
        i = _int32(index, "device index")
        with _CALLS.shared:
            return (
                self.lib.GetTrackedObjectQuaternionW(i),
                self.lib.GetTrackedObjectQuaternionX(i),
                self.lib.GetTrackedObjectQuaternionY(i),
                self.lib.GetTrackedObjectQuaternionZ(i),
            )

    def pose_matrix(self, index: int) -> PoseMatrix:
        """The 3x4 pose matrix row-major (element 4*r + c); zeros outside 0..63.
        Copied out of the library's one buffer before any other pose_matrix()
        call of the process can rewrite it."""
        i = _int32(index, "device index")
        with _CALLS.shared, _POSE_BUFFER:
            buffer = self.lib.GetTrackedObjectPose(i)
            return tuple(buffer[0:12])  # type: ignore[return-value]

    # --- Devices ----------------------------------------------------------

    def left_controller_index(self) -> int:
        """The raw answer: 0xFFFFFFFF (INVALID_DEVICE_INDEX) when no device holds the role."""
        with _CALLS.shared:
            return int(self.lib.GetLeftControllerIndex())

    def right_controller_index(self) -> int:
        """The raw answer: 0xFFFFFFFF (INVALID_DEVICE_INDEX) when no device holds the role."""
        with _CALLS.shared:
            return int(self.lib.GetRightControllerIndex())

    def left_controller(self) -> Optional[int]:
        """Device index of the left hand, or None when no device holds the role."""
        return _device_or_none(self.left_controller_index())

    def right_controller(self) -> Optional[int]:
        """Device index of the right hand, or None when no device holds the role."""
        return _device_or_none(self.right_controller_index())

    def tracker_count(self) -> int:
        """Number of generic trackers with a valid pose."""
        with _CALLS.shared:
            return int(self.lib.GetNumberOfGenericTrackers())

    def tracker_index(self, n: int) -> int:
        """Device index of the n-th valid generic tracker; 0 when there is none."""
        i = _int32(n, "tracker number")
        with _CALLS.shared:
            return int(self.lib.GetGenericTrackerIndex(i))

    def highest_tracker(self) -> int:
        """Device index of the generic tracker with the largest y above 0; 0 when none."""
        with _CALLS.shared:
            return int(self.lib.GetCurrentHighestGenericTrackerIndex())

    # --- Events -----------------------------------------------------------

    def trigger_press_raw(self) -> Vector3:
        """Takes one event off the queue: the device's (x, y, z) if it was a
        trigger press, else three zeros."""
        with _CALLS.shared:
            array = self.lib.GetControllerPositionAtTriggerPress()
        if not array:
            raise MemoryError("GetControllerPositionAtTriggerPress returned no array")
        try:
            return (array[0], array[1], array[2])
        finally:
            self._free(array)

    def trigger_press(self) -> Optional[Vector3]:
        """Like trigger_press_raw, but None for three zeros (no trigger press; a
        press exactly at the origin reads the same)."""
        position = self.trigger_press_raw()
        return None if position == (0.0, 0.0, 0.0) else position


def load(path: Optional[str] = None, c_runtime: Optional[str] = None) -> Halvex:
    """Loads libHalvex from `path`, else $HALVEX_LIBRARY, else DEFAULT_LIBRARY
    through the loader's search path."""
    return Halvex(path, c_runtime)
