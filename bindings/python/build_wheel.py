"""Builds the package's wheel offline with setuptools' own build backend.

    python3 build_wheel.py STAGE DIST WHEEL_NAME

Copies the package (halvex/*.py, py.typed, pyproject.toml, README.md) from
beside this file into STAGE, so nothing is written into the source tree, and
builds DIST/WHEEL_NAME there. The backend's chatter goes to STAGE/build.log,
shown only when the build fails.
"""

import contextlib
import os
import shutil
import sys
from pathlib import Path

SOURCE = Path(__file__).resolve().parent


def main() -> int:
    stage, dist, expected = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    for directory in (stage, dist):
        shutil.rmtree(directory, ignore_errors=True)
    (stage / "halvex").mkdir(parents=True)
    for file in sorted((SOURCE / "halvex").glob("*.py")) + [SOURCE / "halvex" / "py.typed"]:
        shutil.copy(file, stage / "halvex")
    for name in ("pyproject.toml", "README.md"):
        shutil.copy(SOURCE / name, stage)

    log_path = stage / "build.log"
    built = None
    with open(log_path, "w", encoding="utf-8") as log:
        with contextlib.redirect_stdout(log), contextlib.redirect_stderr(log):
            try:
                os.chdir(stage)
                from setuptools import build_meta
                built = build_meta.build_wheel(str(dist.resolve()))
            except (Exception, SystemExit) as error:  # distutils ends with SystemExit
                print(f"build_wheel: {error!r}", file=log)
    if built != expected:
        sys.stderr.write(log_path.read_text(encoding="utf-8"))
        sys.stderr.write(f"build_wheel.py: built {built or 'nothing'}, not {expected} "
                         f"(the backend's output is above and in {log_path})\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
