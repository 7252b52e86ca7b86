"""The package as a user installs it: the wheel the build made, installed by
pip offline into a fresh virtual environment that has neither setuptools nor
wheel, then imported from outside the source tree."""

from __future__ import annotations

import json
import os
import re
import subprocess
import sys
import textwrap
import zipfile
from pathlib import Path

import pytest

from conftest import required_env

HEADER = Path(__file__).resolve().parents[3] / "Halvex" / "include" / "halvex.h"


def header_version() -> str:
    text = HEADER.read_text()
    return ".".join(re.search(rf"^#define HALVEX_VERSION_{part} +(\d+) *$", text, re.MULTILINE)
                    .group(1) for part in ("MAJOR", "MINOR", "PATCH"))  # type: ignore[union-attr]


def run(command: list, cwd: Path, env: dict) -> str:
    done = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, f"{command}\n{done.stdout}\n{done.stderr}"
    return done.stdout


def test_the_wheel_is_pure_python_with_the_headers_version() -> None:
    wheel = Path(required_env("HALVEX_WHEEL"))
    assert wheel.name == f"halvex-{header_version()}-py3-none-any.whl"
    with zipfile.ZipFile(wheel) as archive:
        names = set(archive.namelist())
        metadata = archive.read(f"halvex-{header_version()}.dist-info/METADATA").decode()
    assert {"halvex/__init__.py", "halvex/_version.py", "halvex/py.typed"} <= names
    assert not [name for name in names if not name.startswith(("halvex/", "halvex-"))]
    assert f"\nVersion: {header_version()}\n" in metadata
    assert "\nRequires-Python: >=3.8\n" in metadata


def test_pip_installs_the_wheel_into_a_venv_without_setuptools_or_wheel(
        tmp_path: Path, library_path: str) -> None:
    wheel = required_env("HALVEX_WHEEL")
    probe = subprocess.run([sys.executable, "-m", "pip", "--version"], capture_output=True)
    if probe.returncode != 0:
        pytest.skip("this python has no pip (python3-pip; scripts/install-deps brings it)")
    # Offline and deaf to this machine's pip settings.
    env = {k: v for k, v in os.environ.items() if not k.startswith(("PIP_", "PYTHON"))}
    env.update(PIP_CONFIG_FILE=os.devnull, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    venv = tmp_path / "venv"
    # No pip in the venv, so none of the setuptools that Debian's ensurepip
    # brings: this python's pip installs into it from outside.
    run([sys.executable, "-m", "venv", "--without-pip", str(venv)], tmp_path, env)
    python = venv / "bin" / "python"
    run([sys.executable, "-m", "pip", "--python", str(python), "install", "--no-index", wheel],
        tmp_path, env)

    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    env["HALVEX_LIBRARY"] = library_path
    answers = json.loads(run([str(python), "-c", textwrap.dedent("""
        import halvex, importlib.metadata, importlib.util, json, os
        with halvex.simulated():
            status = halvex.load().init()
        package = os.path.dirname(halvex.__file__)
        print(json.dumps([package, importlib.metadata.version("halvex"), halvex.__version__,
                          os.path.isfile(os.path.join(package, "py.typed")), status,
                          [importlib.util.find_spec(name) is None
                           for name in ("setuptools", "wheel", "pip")]]))
    """)], elsewhere, env))
    package, version, module_version, typed, status, absent = answers
    assert Path(package).is_relative_to(venv)
    assert version == module_version == header_version()
    assert typed
    assert status == 0
    assert absent == [True, True, True]
