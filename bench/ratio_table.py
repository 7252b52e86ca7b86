#!/usr/bin/env python3
"""Prints each export's median cost against its floor's, from the JSON that
halvex_benchmarks writes with repetitions. Usage: ratio_table.py RESULTS.json

"required" adds to the floor what each export does on top of the bare
runtime operation (heap snapshot per pose call, vr::VRSystem() before every
runtime call, the trigger array, the runtime check before connecting), each
as measured alone by an Overhead/ benchmark; it shows what is left to explain.
Ratios above the limit are flagged, not failed: bench/README.md explains
each."""
import json
import sys

# An export within 10 % of its floor adds nothing worth explaining.
LIMIT = 1.10
SLOTS = 64

ALLOC = "Overhead/snapshot_new_delete_64_records"
VRSYSTEM = "Overhead/vr::VRSystem()"
ARRAY = "Overhead/trigger_array_malloc_free"
INSTALLED = "Overhead/VR_IsRuntimeInstalled"


# The header's order.
EXPORTS = [
    "InitOpenVRConnection", "IsOpenVRConnected",
    "GetTrackedObjectXPosition", "GetTrackedObjectYPosition", "GetTrackedObjectZPosition",
    "GetTrackedObjectQuaternionW", "GetTrackedObjectQuaternionX",
    "GetTrackedObjectQuaternionY", "GetTrackedObjectQuaternionZ", "GetTrackedObjectPose",
    "GetLeftControllerIndex", "GetRightControllerIndex", "GetNumberOfGenericTrackers",
    "GetGenericTrackerIndex", "GetCurrentHighestGenericTrackerIndex",
    "GetControllerPositionAtTriggerPress",
]


def order(name):
    export, _, variant = name.partition("/")
    rank = EXPORTS.index(export) if export in EXPORTS else len(EXPORTS)
    number = int(variant.split(":")[1]) if ":" in variant else 0
    return (rank, export, number, variant)


def required_parts(name):
    """(part, count) pairs the export adds to its floor by rule."""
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


def medians(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    out = {}
    for run in runs:
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") == "median":
            out[run["run_name"]] = run["real_time"]
    return out


def fmt(ns):
    return f"{ns:,.1f}" if ns < 1000 else f"{ns:,.0f}"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: ratio_table.py RESULTS.json")
    try:
        times = medians(sys.argv[1])
    except (OSError, ValueError, KeyError) as error:
        sys.exit(f"ratio_table.py: cannot read benchmark results {sys.argv[1]}: {error}")

    pairs = sorted((n[len("Halvex/"):] for n in times if n.startswith("Halvex/")), key=order)
    if not pairs:
        sys.exit(f"ratio_table.py: {sys.argv[1]} holds no Halvex/ medians (run with repetitions)")

    print(f"Median wall time per call in ns; flagged above {LIMIT:.2f}.")
    print()
    print("| export | Halvex ns | floor ns | ratio | floor + required ns | ratio to that | |")
    print("|---|---:|---:|---:|---:|---:|---|")
    over = 0
    for name in pairs:
        mine = times[f"Halvex/{name}"]
        floor = times.get(f"Floor/{name}")
        if floor is None:
            print(f"| {name} | {fmt(mine)} | (no floor) | | | | |")
            continue
        required = floor + sum(times.get(part, 0.0) * n for part, n in required_parts(name))
        ratio = mine / floor
        flag = "ABOVE" if ratio > LIMIT else ""
        over += ratio > LIMIT
        print(f"| {name} | {fmt(mine)} | {fmt(floor)} | {ratio:.2f} | {fmt(required)} | "
              f"{mine / required:.2f} | {flag} |")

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
