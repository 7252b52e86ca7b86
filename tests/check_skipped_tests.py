#!/usr/bin/env python3
"""The tests a ctest run skipped, each with why.

Usage: check_skipped_tests.py BUILD_DIR, after
`ctest --test-dir BUILD_DIR --output-junit ctest-results.xml`.

Every suite reports a skip to ctest: GoogleTest's GTEST_SKIP as the
"[  SKIPPED ]" line gtest_discover_tests looks for, pytest through
tests/run_pytest.py and shell tests by exiting 77 (SKIP_RETURN_CODE 77). This
prints every test ctest counted as skipped or disabled, with its reason from
tests/skipped_by_design.txt, or, for one no line there names, the lines of its
output that say why. When the build has HALVEX_REQUIRE_ALL_TESTS on (CI,
scripts/test), a skip that no line names makes it exit 1.
"""
import fnmatch
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

LIST = pathlib.Path(__file__).with_name("skipped_by_design.txt")
SHOWN = "tests/skipped_by_design.txt"  # LIST as the tree names it
RESULTS = "ctest-results.xml"
MOST_BYTES = 1 << 26  # the results of a whole suite, its outputs included
LINE = 200  # the most of a test's own line quoted


def fail(message):
    print(f"check_skipped_tests: {message}", file=sys.stderr)
    sys.exit(1)


def read_text(path):
    if not path.is_file():
        fail(f"{path}: no such regular file")
    if path.stat().st_size > MOST_BYTES:
        fail(f"{path}: over {MOST_BYTES} bytes")
    return path.read_text(encoding="utf-8", errors="replace")


def by_design():
    """(pattern, reason) for each line of the list."""
    entries = []
    for number, line in enumerate(read_text(LIST).splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        pattern, tab, reason = line.partition("\t")
        if not tab or not pattern or not reason.strip():
            fail(f"{LIST}:{number}: not a test name, a tab and a reason")
        entries.append((pattern, reason.strip()))
    return entries


def required(build):
    cache = read_text(build / "CMakeCache.txt")
    found = re.search(r"^HALVEX_REQUIRE_ALL_TESTS:BOOL=(.*)$", cache, re.MULTILINE)
    return bool(found) and found.group(1).strip().upper() in ("ON", "1", "TRUE", "YES", "Y")


def own_words(output):
    """The lines of a test's output that say why it skipped."""
    lines = output.splitlines()
    words = []
    for i, line in enumerate(lines):
        if line.startswith("[  SKIPPED ]") or "skip" not in line.lower():
            continue
        # GoogleTest: "file:line: Skipped", the message on the line after it.
        if line.endswith(": Skipped") and i + 1 < len(lines):
            line = lines[i + 1]
        line = line.strip()[:LINE]
        if line not in words:
            words.append(line)
    return "; ".join(words[:3]) or "no reason in its output"


def main():
    if len(sys.argv) != 2:
        fail("usage: check_skipped_tests.py BUILD_DIR (after ctest --output-junit " + RESULTS + ")")
    build = pathlib.Path(sys.argv[1])
    listed = by_design()
    try:
        suite = ElementTree.fromstring(read_text(build / RESULTS))
    except ElementTree.ParseError as error:
        fail(f"{build / RESULTS}: {error}")
    unlisted = 0
    skipped = [case for case in suite.iter("testcase")
               if case.get("status") in ("notrun", "disabled")]
    for case in skipped:
        name = case.get("name", "")
        reason = next((why for pattern, why in listed if fnmatch.fnmatchcase(name, pattern)), None)
        if reason is not None:
            print(f"  skipped by design: {name}: {reason}")
            continue
        unlisted += 1
        how = case.find("skipped")
        how = how.get("message", "") if how is not None else case.get("status")
        print(f"  skipped, not by design: {name} ({how}): "
              f"{own_words(case.findtext('system-out') or '')}")
    if not skipped:
        print("skipped tests: none")
        return 0
    if unlisted == 0:
        print(f"skipped tests: {len(skipped)}, each by design ({SHOWN})")
        return 0
    if not required(build):
        print(f"skipped tests: {unlisted} of {len(skipped)} not listed in {SHOWN}")
        return 0
    print(f"skipped tests: {unlisted} of {len(skipped)} not listed in {SHOWN}, and "
          "HALVEX_REQUIRE_ALL_TESTS is on: make each run, or list it there with why it "
          "cannot", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
