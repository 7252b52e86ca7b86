#!/usr/bin/env python3
"""Prints each scene figure against its baseline, from the JSON that
halvex_scene_benchmarks writes with repetitions: median time per call (or per
connection, per parse) and, where counted, heap bytes, each as a ratio to the
baseline's, beside the limit it is held to. Usage: scene_ratio_table.py RESULTS.json

Ratios above their limit are flagged, not failed: docs/benchmarks.md explains
each."""
import sys

from ratio_table import medians, nanoseconds

# (figure, baseline, subject, limit)
FIGURES = [
    # The simulated runtime is a test double, kept simple before fast: its
    # moving room may cost up to three times a static scene.
    ("built-in room against the static minimal scene",
     "Scene/position_query/minimal_static", "Scene/position_query/built_in_room", 3.0),
    ("the room held static against the static minimal scene",
     "Scene/position_query/minimal_static", "Scene/position_query/built_in_room_held_static", 1.5),
    ("63 devices over one keyframe file against one",
     "Scene/connect/keyframes_1_device", "Scene/connect/keyframes_63_devices", 2.0),
    ("position query, 5000 pose-loss intervals per tracker against none",
     "Scene/position_query/no_lost", "Scene/position_query/lost_5000", 2.0),
    ("highest tracker, 5000 pose-loss intervals per tracker against none",
     "Scene/highest_tracker/no_lost", "Scene/highest_tracker/lost_5000", 2.0),
] + [
    (f"{shape.replace('_', ' ')} against a flat scene, 16 MiB each",
     "Scene/parse/flat_16MiB", f"Scene/parse/{shape}_16MiB", 3.0)
    for shape in ("nested_arrays", "nested_objects", "number_array", "empty_objects",
                  "long_string")
]
HEAP = ("heap_peak_MiB", "heap_held_MiB")


def shown(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    runs = medians(sys.argv[1])
    print(f"{'figure':<68} {'baseline':>9} {'subject':>9} {'time':>6} {'heap':>6} limit")
    flagged = 0
    for figure, base_name, subject_name, limit in FIGURES:
        base, subject = runs.get(base_name), runs.get(subject_name)
        if base is None or subject is None:
            print(f"{figure:<68} (not run)")
            continue
        ratio = nanoseconds(subject) / nanoseconds(base)
        heap = [subject[c] / base[c] for c in HEAP if base.get(c) and c in subject]
        heap_ratio = max(heap) if heap else None
        over = ratio > limit or (heap_ratio is not None and heap_ratio > limit)
        flagged += over
        heap_text = f"{heap_ratio:6.2f}" if heap_ratio is not None else "     -"
        print(f"{figure:<68} {shown(nanoseconds(base)):>9} {shown(nanoseconds(subject)):>9} "
              f"{ratio:6.2f} {heap_text} {limit:.1f}{'  <- above' if over else ''}")
    print(f"\n{flagged} above their limit (flagged, not failed; docs/benchmarks.md explains them)")


if __name__ == "__main__":
    main()
