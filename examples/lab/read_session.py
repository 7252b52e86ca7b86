"""Reads a pose recording of halvex-monitor (--csv FILE, or the NAME.csv of
--record NAME.json) with Python's csv module or with pandas.

    python3 read_session.py session.csv          # csv module
    python3 read_session.py session.csv pandas   # pandas

Prints the recording's clocks, its rows, and per device the rows and the
frames at which its pose was not valid.
"""
import csv
import sys
from datetime import datetime, timedelta, timezone


def read_note(line, notes):
    """Takes one '#' line: a clock anchor, a skip or a lost mark."""
    text = line.lstrip("#").strip()
    if text.startswith("lost,"):
        fields = text.split(",")
        notes["lost"].append((float(fields[1]), [int(d) for d in fields[2:]]))
        return
    kind, _, rest = text.partition(" ")
    values = dict(item.split("=", 1) for item in rest.split() if "=" in item)
    if kind in ("start", "end"):
        notes[kind] = values
    elif kind == "skipped":
        notes["skipped"] += int(values["count"])


def read_with_csv(path):
    """Rows as tuples of floats (time, device, x, y, z, qw, qx, qy, qz)."""
    rows, notes = [], {"lost": [], "skipped": 0}
    with open(path, newline="", encoding="utf-8") as file:
        for line in file:
            if line.startswith("#"):
                read_note(line, notes)
    with open(path, newline="", encoding="utf-8") as file:
        lines = (line for line in file if not line.startswith("#") and line.strip())
        for row in csv.DictReader(lines):
            rows.append(tuple(float(row[key]) for key in
                              ("time", "device", "x", "y", "z", "qw", "qx", "qy", "qz")))
    return rows, notes


def read_with_pandas(path):
    """The same rows as a pandas DataFrame. comment="#" skips the clocks'
    and the lost marks' lines; "round_trip" reads every number exactly as
    written (pandas' default parser may differ in the last digit)."""
    import pandas

    return pandas.read_csv(path, comment="#", float_precision="round_trip")


def utc_of(notes, time):
    """The UTC instant of a recording's time, by its start anchor."""
    start = datetime.strptime(notes["start"]["utc"], "%Y-%m-%dT%H:%M:%S.%fZ")
    start = start.replace(tzinfo=timezone.utc)
    return start + timedelta(seconds=time - float(notes["start"]["time"]))


def main():
    path = sys.argv[1]
    rows, notes = read_with_csv(path)
    if len(sys.argv) > 2 and sys.argv[2] == "pandas":
        table = read_with_pandas(path)
        rows = list(table.itertuples(index=False, name=None))
    print("start", notes["start"]["utc"], notes["start"]["clock"], notes["start"]["reading"])
    if "end" in notes:
        print("end", notes["end"]["utc"], notes["end"]["clock"], notes["end"]["reading"])
    print("rows", len(rows), "skipped", notes["skipped"], "lost", len(notes["lost"]))
    if rows:
        print("first row at", utc_of(notes, rows[0][0]).isoformat())
    for row in rows:
        print(",".join(repr(float(value)) for value in row))


if __name__ == "__main__":
    main()
