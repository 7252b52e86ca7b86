#!/usr/bin/env python3
"""pytest for ctest: `run_pytest.py ARGS...` runs `pytest -rs ARGS...`, and
exits 77 where pytest would exit 0 but skipped a case, so that ctest counts
the file as skipped (SKIP_RETURN_CODE 77) rather than passed; -rs prints each
skip's reason."""
import sys

import pytest


class Skips:
    """Counts the cases pytest skipped (an expected failure is no skip)."""

    def __init__(self):
        self.count = 0

    def pytest_runtest_logreport(self, report):
        if report.skipped and not hasattr(report, "wasxfail"):
            self.count += 1


def main():
    skips = Skips()
    status = pytest.main(["-rs", *sys.argv[1:]], plugins=[skips])
    return 77 if status == 0 and skips.count else int(status)


if __name__ == "__main__":
    sys.exit(main())
