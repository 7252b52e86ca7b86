"""Halvex from Python: the sixteen exports of libHalvex through ctypes.

    import halvex
    with halvex.simulated():           # or a real runtime: leave this out
        vr = halvex.load()             # path argument, $HALVEX_LIBRARY, or libHalvex.so.1
        if vr.init() == 0:
            print(vr.right_controller(), vr.position(vr.tracker_index(0)))
        else:
            print(halvex.init_error_name(vr.init()))

Every call goes straight to the library; nothing is cached here. The library
is one per process: loading it twice gives the same connection and buffers.
Every error this package raises is a HalvexError (argument errors are also a
ValueError or TypeError). A Halvex object's methods may be called from any
thread: they take the package's lock where the library needs one.
"""

from ._binding import (
    DEFAULT_LIBRARY,
    EXPORTS,
    INVALID_DEVICE_INDEX,
    Halvex,
    PoseMatrix,
    Quaternion,
    Vector3,
    load,
)
from ._errors import HalvexError
from ._init_errors import INIT_ERROR_NAMES, init_error_name
from ._simulated import find_simulated_runtime, simulated
from ._version import __version__

__all__ = [
    "DEFAULT_LIBRARY",
    "EXPORTS",
    "INIT_ERROR_NAMES",
    "INVALID_DEVICE_INDEX",
    "Halvex",
    "HalvexError",
    "PoseMatrix",
    "Quaternion",
    "Vector3",
    "find_simulated_runtime",
    "init_error_name",
    "load",
    "simulated",
]
