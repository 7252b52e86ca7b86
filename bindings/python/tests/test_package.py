"""The binding as a user installs it: pip into a fresh virtual environment,
offline, with Debian's setuptools, then imported from outside the source tree."""

from __future__ import annotations

import json
import os
import re
import shutil
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

from conftest import required_env

BINDING_DIR = Path(__file__).resolve().parents[1]
HEADER = BINDING_DIR.parents[1] / "Halvex" / "include" / "halvex.h"


def header_version() -> str:
    text = HEADER.read_text()
    return ".".join(re.search(rf"^#define HALVEX_VERSION_{part} (\d+)$", text, re.MULTILINE)
                    .group(1) for part in ("MAJOR", "MINOR", "PATCH"))  # type: ignore[union-attr]


def run(command: list, cwd: Path, env: dict) -> str:
    done = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, f"{command}\n{done.stdout}\n{done.stderr}"
    return done.stdout


def test_pip_installs_the_package_into_a_venv(tmp_path: Path, library_path: str) -> None:
    for module in ("ensurepip", "setuptools", "wheel"):
        probe = subprocess.run([sys.executable, "-c", f"import {module}"], capture_output=True)
        if probe.returncode != 0:
            pytest.skip(f"this python has no {module} (python3-venv, python3-setuptools, "
                        "python3-wheel; scripts/install-deps brings them)")
    # The package's files and the header its version comes from, as the source
    # tree lays them out, so the build leaves nothing in the tree itself.
    source = tmp_path / "source"
    shutil.copytree(BINDING_DIR, source / "bindings" / "python",
                    ignore=shutil.ignore_patterns("tests", "__pycache__", "build", "*.egg-info",
                                                  "CMakeLists.txt"))
    (source / "Halvex" / "include").mkdir(parents=True)
    shutil.copy(HEADER, source / "Halvex" / "include")

    # Offline and deaf to this machine's pip settings.
    env = {k: v for k, v in os.environ.items() if not k.startswith(("PIP_", "PYTHON"))}
    env.update(PIP_CONFIG_FILE=os.devnull, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    venv = tmp_path / "venv"
    # Debian's setuptools and wheel come in through the system site-packages.
    run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], tmp_path, env)
    python = venv / "bin" / "python"
    run([str(python), "-m", "pip", "install", "--no-build-isolation", "--no-index",
         str(source / "bindings" / "python")], tmp_path, env)

    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    env["HALVEX_LIBRARY"] = library_path
    answers = json.loads(run([str(python), "-c", textwrap.dedent("""
        import halvex, importlib.metadata, json, os
        with halvex.simulated():
            status = halvex.load().init()
        package = os.path.dirname(halvex.__file__)
        print(json.dumps([package, importlib.metadata.version("halvex"),
                          os.path.isfile(os.path.join(package, "py.typed")), status]))
    """)], elsewhere, env))
    package, version, typed, status = answers
    assert Path(package).is_relative_to(venv)
    assert version == header_version()
    assert typed
    assert status == 0
