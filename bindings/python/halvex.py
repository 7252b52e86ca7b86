"""Halvex from Python: the sixteen exports of libHalvex through ctypes.

    import halvex
    vr = halvex.load()                 # path argument, $HALVEX_LIBRARY, or libHalvex.so.1
    if vr.init() == 0:
        print(vr.right_controller(), vr.position(vr.tracker_index(0)))

Every call goes straight to the library; nothing is cached here. The library
is one per process: loading it twice gives the same connection and buffers.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import sys
from ctypes import POINTER, c_bool, c_double, c_int32, c_uint32
from typing import Callable, Optional, Tuple

__all__ = [
    "DEFAULT_LIBRARY",
    "EXPORTS",
    "INVALID_DEVICE_INDEX",
    "Halvex",
    "HalvexError",
    "load",
]

DEFAULT_LIBRARY = "Halvex.dll" if sys.platform == "win32" else "libHalvex.so.1"

# vr::k_unTrackedDeviceIndexInvalid: no device holds the asked-for role.
INVALID_DEVICE_INDEX = 0xFFFFFFFF

_INT32_MIN, _INT32_MAX = -(2**31), 2**31 - 1

# name: (restype, argtypes), as declared in halvex.h.
EXPORTS = {
    "InitOpenVRConnection": (c_int32, []),
    "IsOpenVRConnected": (c_bool, []),
    "GetTrackedObjectXPosition": (c_double, [c_int32]),
    "GetTrackedObjectYPosition": (c_double, [c_int32]),
    "GetTrackedObjectZPosition": (c_double, [c_int32]),
    "GetTrackedObjectQuaternionW": (c_double, [c_int32]),
    "GetTrackedObjectQuaternionX": (c_double, [c_int32]),
    "GetTrackedObjectQuaternionY": (c_double, [c_int32]),
    "GetTrackedObjectQuaternionZ": (c_double, [c_int32]),
    "GetTrackedObjectPose": (POINTER(c_double), [c_int32]),
    "GetLeftControllerIndex": (c_uint32, []),
    "GetRightControllerIndex": (c_uint32, []),
    "GetNumberOfGenericTrackers": (c_uint32, []),
    "GetGenericTrackerIndex": (c_uint32, [c_int32]),
    "GetCurrentHighestGenericTrackerIndex": (c_uint32, []),
    "GetControllerPositionAtTriggerPress": (POINTER(c_double), []),
}

Vector3 = Tuple[float, float, float]
Quaternion = Tuple[float, float, float, float]
PoseMatrix = Tuple[
    float, float, float, float, float, float, float, float, float, float, float, float
]


class HalvexError(Exception):
    """The library could not be loaded or lacks an export."""


def _c_free(c_runtime: Optional[str]) -> Callable[[ctypes.c_void_p], None]:
    # The trigger array comes from the library's malloc, so it must go back to
    # the same C runtime's free: libc here; on Windows the UCRT of MSVC builds,
    # or "msvcrt" for a MinGW build.
    if c_runtime is not None:
        runtime = ctypes.CDLL(c_runtime)
    elif sys.platform == "win32":
        runtime = ctypes.CDLL("ucrtbase")
    else:
        runtime = ctypes.CDLL(None)
        if not hasattr(runtime, "free"):
            runtime = ctypes.CDLL(ctypes.util.find_library("c"))
    free = runtime.free
    free.restype = None
    free.argtypes = [ctypes.c_void_p]
    return free


def _device_index(index: int) -> int:
    # ctypes would silently wrap a wider int into another device's index.
    if isinstance(index, bool) or not isinstance(index, int):
        raise TypeError(f"device index must be an int, not {type(index).__name__}")
    if not _INT32_MIN <= index <= _INT32_MAX:
        raise ValueError(f"device index {index} does not fit a 32-bit signed integer")
    return index


def _device_or_none(index: int) -> Optional[int]:
    return None if index == INVALID_DEVICE_INDEX else index


class Halvex:
    """libHalvex, loaded, with every export typed.

    `lib` is the ctypes library itself for callers that want the raw exports.
    `c_runtime` names the C runtime the library was built with, whose free()
    releases the trigger array; the default is the platform's usual one.
    """

    def __init__(
        self,
        path: Optional[str] = None,
        c_runtime: Optional[str] = None,
    ) -> None:
        if path is None:
            path = os.environ.get("HALVEX_LIBRARY") or DEFAULT_LIBRARY
        self.path = path
        try:
            self.lib = ctypes.CDLL(path)
        except OSError as error:
            raise HalvexError(
                f"cannot load the Halvex library '{path}': {error} "
                "(pass its path, or set HALVEX_LIBRARY)"
            ) from None

        missing = [name for name in EXPORTS if not hasattr(self.lib, name)]
        if missing:
            raise HalvexError(f"'{path}' lacks the Halvex export(s) {', '.join(missing)}")
        for name, (restype, argtypes) in EXPORTS.items():
            function = getattr(self.lib, name)
            function.restype = restype
            function.argtypes = argtypes
        self._free = _c_free(c_runtime)

    # --- Connection -------------------------------------------------------

    def init(self) -> int:
        """Connects as a background application; the vr::EVRInitError, 0 on success."""
        return int(self.lib.InitOpenVRConnection())

    def is_connected(self) -> bool:
        """Whether the last connection attempt succeeded."""
        return bool(self.lib.IsOpenVRConnected())

    # --- Poses ------------------------------------------------------------

    def position(self, index: int) -> Vector3:
        """(x, y, z) in metres; zeros outside 0..63. Each coordinate is its own query."""
        i = _device_index(index)
        return (
            self.lib.GetTrackedObjectXPosition(i),
            self.lib.GetTrackedObjectYPosition(i),
            self.lib.GetTrackedObjectZPosition(i),
        )

    def quaternion(self, index: int) -> Quaternion:
        """(w, x, y, z) of the device's orientation; 0.5 each outside 0..63."""
        i = _device_index(index)
        return (
            self.lib.GetTrackedObjectQuaternionW(i),
            self.lib.GetTrackedObjectQuaternionX(i),
            self.lib.GetTrackedObjectQuaternionY(i),
            self.lib.GetTrackedObjectQuaternionZ(i),
        )

    def pose_matrix(self, index: int) -> PoseMatrix:
        """The 3x4 pose matrix row-major (element 4*r + c); zeros outside 0..63."""
        buffer = self.lib.GetTrackedObjectPose(_device_index(index))
        # The library's one buffer: copied out now, before any other call reuses it.
        return tuple(buffer[0:12])  # type: ignore[return-value]

    # --- Devices ----------------------------------------------------------

    def left_controller_index(self) -> int:
        """The raw answer: 0xFFFFFFFF (INVALID_DEVICE_INDEX) when no device holds the role."""
        return int(self.lib.GetLeftControllerIndex())

    def right_controller_index(self) -> int:
        """The raw answer: 0xFFFFFFFF (INVALID_DEVICE_INDEX) when no device holds the role."""
        return int(self.lib.GetRightControllerIndex())

    def left_controller(self) -> Optional[int]:
        """Device index of the left hand, or None when no device holds the role."""
        return _device_or_none(self.left_controller_index())

    def right_controller(self) -> Optional[int]:
        """Device index of the right hand, or None when no device holds the role."""
        return _device_or_none(self.right_controller_index())

    def tracker_count(self) -> int:
        """Number of generic trackers with a valid pose."""
        return int(self.lib.GetNumberOfGenericTrackers())

    def tracker_index(self, n: int) -> int:
        """Device index of the n-th valid generic tracker; 0 when there is none."""
        return int(self.lib.GetGenericTrackerIndex(_device_index(n)))

    def highest_tracker(self) -> int:
        """Device index of the generic tracker with the largest y above 0; 0 when none."""
        return int(self.lib.GetCurrentHighestGenericTrackerIndex())

    # --- Events -----------------------------------------------------------

    def trigger_press_raw(self) -> Vector3:
        """Takes one event off the queue: the device's (x, y, z) if it was a
        trigger press, else three zeros."""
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
    """Loads libHalvex from `path`, else $HALVEX_LIBRARY, else libHalvex.so.1."""
    return Halvex(path, c_runtime)
