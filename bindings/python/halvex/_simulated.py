"""Pointing the OpenVR loader at Halvex's simulated runtime for a while."""

from __future__ import annotations

import contextlib
import os
import sys
import tempfile
from typing import Dict, Iterator, List, Optional, Union

from ._binding import DEFAULT_LIBRARY, loaded_file, open_library
from ._errors import HalvexError

PathLike = Union[str, "os.PathLike[str]"]

# The module the loader looks for inside a runtime directory.
_RUNTIME_MODULE = os.path.join("bin", "vrclient_x64.dll") if sys.platform == "win32" \
    else os.path.join("bin", "linux64", "vrclient.so")

# The simulated runtime's directory relative to the library's: as installed
# (lib/libHalvex.so.1, lib/halvex/simulated-runtime; on Windows bin/Halvex.dll,
# lib/halvex/simulated-runtime), then as built (build/Halvex/libHalvex.so.1,
# build/simvr-runtime).
_BESIDE_THE_LIBRARY = (
    os.path.join(os.pardir, "lib", "halvex", "simulated-runtime") if sys.platform == "win32"
    else os.path.join("halvex", "simulated-runtime"),
    os.path.join(os.pardir, "simvr-runtime"),
)


def _library_file(library: Optional[PathLike]) -> str:
    """The absolute file of the library load() would load."""
    path = os.fspath(library) if library is not None else (
        os.environ.get("HALVEX_LIBRARY") or DEFAULT_LIBRARY)
    found = loaded_file(open_library(path))
    if found is None:
        raise HalvexError(f"cannot tell which file '{path}' was loaded from; pass library= "
                          "with its path, or runtime= with the simulated runtime's directory")
    return found


def find_simulated_runtime(library: Optional[PathLike] = None) -> str:
    """The directory of the simulated runtime that belongs with the library:
    `library`, else $HALVEX_LIBRARY, else the installed libHalvex."""
    library_file = _library_file(library)
    tried: List[str] = []
    for relative in _BESIDE_THE_LIBRARY:
        directory = os.path.normpath(os.path.join(os.path.dirname(library_file), relative))
        if os.path.isfile(os.path.join(directory, _RUNTIME_MODULE)):
            return directory
        tried.append(directory)
    raise HalvexError(f"no simulated runtime beside '{library_file}' (looked in "
                      f"{', '.join(tried)}); pass runtime= to name its directory")


@contextlib.contextmanager
def simulated(scene: Optional[PathLike] = None, *, library: Optional[PathLike] = None,
              runtime: Optional[PathLike] = None) -> Iterator[str]:
    """Within the block, a connection (init()) reaches the simulated runtime.

    Sets VR_OVERRIDE to the runtime's directory (`runtime`, else the one found
    beside the library: `library`, else $HALVEX_LIBRARY, else the installed
    one), the loader's config and log into a scratch directory, HALVEX_LIBRARY
    to that library, and HALVEX_SIM_SCENE to `scene` as an absolute path (no
    scene: the built-in room). Yields the runtime's directory. On the way out
    every variable gets its old value back and the scratch directory goes.

        with halvex.simulated("room.json"):
            vr = halvex.load()
            assert vr.init() == 0
    """
    library_file = _library_file(library)
    directory = os.path.abspath(os.fspath(runtime)) if runtime is not None \
        else find_simulated_runtime(library_file)
    if not os.path.isfile(os.path.join(directory, _RUNTIME_MODULE)):
        raise HalvexError(f"'{directory}' is not a runtime directory: it has no {_RUNTIME_MODULE}")
    scene_file = None
    if scene is not None:
        scene_file = os.path.abspath(os.fspath(scene))
        if not os.path.isfile(scene_file):
            raise HalvexError(f"no scene file '{os.fspath(scene)}'")

    with tempfile.TemporaryDirectory(prefix="halvex-simulated-") as scratch:
        for name in ("config", "log"):
            os.mkdir(os.path.join(scratch, name))
        values: Dict[str, Optional[str]] = {
            "VR_OVERRIDE": directory,
            "VR_CONFIG_PATH": os.path.join(scratch, "config"),
            "VR_LOG_PATH": os.path.join(scratch, "log"),
            # Never made: the loader finds no path registry, not the user's.
            "VR_PATHREG_OVERRIDE": os.path.join(scratch, "openvrpaths.vrpath"),
            "HALVEX_LIBRARY": library_file,
            "HALVEX_SIM_SCENE": scene_file,
        }
        saved = {name: os.environ.get(name) for name in values}
        try:
            for name, value in values.items():
                _put(name, value)
            yield directory
        finally:
            for name, value in saved.items():
                _put(name, value)


def _put(name: str, value: Optional[str]) -> None:
    if value is None:
        os.environ.pop(name, None)
    else:
        os.environ[name] = value
