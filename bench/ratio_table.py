#!/usr/bin/env python3
"""Prints each export's median cost against its floor's, from the JSON that
halvex_benchmarks writes with repetitions. Usage: ratio_table.py RESULTS.json

"floor + overhead" adds to the floor what each export does on top of the bare
runtime operation (heap snapshot per pose call, vr::VRSystem() before every
runtime call, the trigger array, the runtime check before connecting), each
as measured alone by an Overhead/ benchmark; it shows what is left to explain.
Ratios above the limit are flagged, not failed: bench/README.md explains
each."""
import json
import re
import sys
from pathlib import Path

# A ratio is an export's median time per call over its floor's: the same
# runtime operation, called directly through the same loader by a host that
# talks to OpenVR itself. At 1.10 or below the export costs at most a tenth
# more than the runtime call it cannot avoid, about the smallest difference
# that the medians of one run on a shared machine show reliably. Above it the
# export does something on top (a heap snapshot, vr::VRSystem(), a new array)
# that bench/README.md names and measures. Flagged, not failed: a ratio above
# the limit asks for an explanation, it is not a fault.
LIMIT = 1.10
SLOTS = 64

ALLOC = "Overhead/snapshot_new_delete_64_records"
VRSYSTEM = "Overhead/vr::VRSystem()"
ARRAY = "Overhead/trigger_array_malloc_free"
INSTALLED = "Overhead/VR_IsRuntimeInstalled"


# The list of exports, in its order (the order of halvex.h).
EXPORT_LIST = Path(__file__).resolve().parent.parent / "Halvex" / "include" / "halvex_exports.h"


def listed_exports():
    """The names of the rows X(return type, name, (parameters)) of the list."""
    text = EXPORT_LIST.read_text(encoding="utf-8")
    _, found, rows = text.partition("#define HALVEX_EXPORTS(X)")
    names = re.findall(r"^[ \t]*X\([^,()]+,[ \t]*([A-Za-z_][A-Za-z0-9_]*),", rows, re.M)
    if not found or not names:
        raise ValueError(f"{EXPORT_LIST}: no HALVEX_EXPORTS(X) rows")
    return names


def order(name, exports):
    export, _, variant = name.partition("/")
    rank = exports.index(export) if export in exports else len(exports)
    number = int(variant.split(":")[1]) if ":" in variant else 0
    return (rank, export, number, variant)


def overhead_parts(name):
    """(Overhead benchmark, count) pairs: what the export does besides its
    floor's runtime call, and how often per call."""
    export, _, variant = name.partition("/")
    if export.startswith("GetTrackedObject"):
        return [(ALLOC, 1), (VRSYSTEM, 1)]
    if export in ("GetLeftControllerIndex", "GetRightControllerIndex"):
        return [(VRSYSTEM, 1)]
    if export in ("GetNumberOfGenericTrackers", "GetGenericTrackerIndex"):
        return [(ALLOC, 1), (VRSYSTEM, 1 + SLOTS)]
    if export == "GetCurrentHighestGenericTrackerIndex":
        k = int(variant.split(":")[1])
        return [(ALLOC, k), (VRSYSTEM, SLOTS + k)]
    if export == "GetControllerPositionAtTriggerPress":
        return [(ARRAY, 1), (VRSYSTEM, 1)]
    if export == "InitOpenVRConnection":
        return [(INSTALLED, 1)]
    return []


UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def medians(path):
    """The median aggregate of every benchmark in a Google Benchmark JSON file,
    by name (without an "/iterations:N" suffix). Also read by scene_ratio_table.py."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    out = {}
    for run in runs:
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") == "median":
            out[run["run_name"].split("/iterations:")[0]] = run
    return out


def nanoseconds(run):
    return run["real_time"] * UNITS[run.get("time_unit", "ns")]


def fmt(ns):
    return f"{ns:,.1f}" if ns < 1000 else f"{ns:,.0f}"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: ratio_table.py RESULTS.json")
    try:
        exports = listed_exports()
    except (OSError, ValueError) as error:
        sys.exit(f"ratio_table.py: cannot read the list of exports: {error}")
    try:
        times = {name: nanoseconds(run) for name, run in medians(sys.argv[1]).items()}
    except (OSError, ValueError, KeyError) as error:
        sys.exit(f"ratio_table.py: cannot read benchmark results {sys.argv[1]}: {error}")

    pairs = sorted((n[len("Halvex/"):] for n in times if n.startswith("Halvex/")),
                   key=lambda name: order(name, exports))
    if not pairs:
        sys.exit(f"ratio_table.py: {sys.argv[1]} holds no Halvex/ medians (run with repetitions)")

    print(f"Median wall time per call in ns; flagged above {LIMIT:.2f}.")
    print()
    print("| export | Halvex ns | floor ns | ratio | floor + overhead ns | ratio to that | |")
    print("|---|---:|---:|---:|---:|---:|---|")
    over = 0
    for name in pairs:
        mine = times[f"Halvex/{name}"]
        floor = times.get(f"Floor/{name}")
        if floor is None:
            print(f"| {name} | {fmt(mine)} | (no floor) | | | | |")
            continue
        expected = floor + sum(times.get(part, 0.0) * n for part, n in overhead_parts(name))
        ratio = mine / floor
        flag = "ABOVE" if ratio > LIMIT else ""
        over += ratio > LIMIT
        print(f"| {name} | {fmt(mine)} | {fmt(floor)} | {ratio:.2f} | {fmt(expected)} | "
              f"{mine / expected:.2f} | {flag} |")

    parts = sorted(n for n in times if n.startswith("Overhead/"))
    if parts:
        print()
        print("| part, measured alone | ns |")
        print("|---|---:|")
        for name in parts:
            print(f"| {name[len('Overhead/'):]} | {fmt(times[name])} |")
    print()
    print(f"{over} of {len(pairs)} ratios above {LIMIT:.2f}" if over
          else f"every ratio at most {LIMIT:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
