"""What the binding's tests share: the files ctest hands them."""

from __future__ import annotations

import os

import pytest


def required_env(name: str) -> str:
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run this through ctest, or set it by hand")
    return value


@pytest.fixture(scope="session")
def library_path() -> str:
    """The built libHalvex."""
    return required_env("HALVEX_LIBRARY")
