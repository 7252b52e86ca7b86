"""The package's version, read from halvex.h: the one place it is written.

Everything else about the package is in pyproject.toml. Build it from the
Halvex source tree (pip install --no-build-isolation bindings/python), where
the header sits two directories up.
"""

import re
from pathlib import Path

from setuptools import setup

HEADER = Path(__file__).resolve().parent.parent.parent / "Halvex" / "include" / "halvex.h"


def header_version() -> str:
    try:
        text = HEADER.read_text(encoding="utf-8")
    except OSError as error:
        raise SystemExit(f"halvex: cannot read the version from {HEADER}: {error.strerror} "
                         "(build the package inside the Halvex source tree)") from None
    parts = []
    for part in ("MAJOR", "MINOR", "PATCH"):
        found = re.search(rf"^#define HALVEX_VERSION_{part} +([0-9]+) *$", text, re.MULTILINE)
        if found is None:
            raise SystemExit(f"halvex: {HEADER} has no '#define HALVEX_VERSION_{part} <number>'")
        parts.append(found.group(1))
    return ".".join(parts)


setup(version=header_version())
