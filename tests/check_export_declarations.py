#!/usr/bin/env python3
"""Everything that names the exports by hand agrees with the list of exports
(Halvex/include/halvex_exports.h): halvex.h declares exactly the listed
functions (the library's build checks their types), the ctypes binding's
table and the C# example's P/Invoke declarations name them and declare each
with the list's return and parameter types.
    check_export_declarations.py
Fails naming, for each file, the exports it lacks, the names it has that the
list lacks, and every export it declares with other types."""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "bindings" / "python"))
from halvex._binding import EXPORTS  # noqa: E402  (its table, not the library)
from ctypes import POINTER, c_bool, c_double, c_int32, c_uint32  # noqa: E402

LIST = "Halvex/include/halvex_exports.h"
# A row of the list, one a line as the list keeps them: X(type, name, (parameters)).
ROW = re.compile(r"  X\(([^,()]+), (\w+), \(([^()]*)\)\)(?: \\)?")

# The list's C types, named in each language.
PYTHON = {"int32_t": c_int32, "uint32_t": c_uint32, "double": c_double, "bool": c_bool,
          "double *": POINTER(c_double)}
CSHARP = {"int32_t": "int", "uint32_t": "uint", "double": "double", "bool": "bool",
          "double *": "IntPtr"}


def parameter_types(parameters):
    """The types of a C parameter list, each without its name: "int32_t n" is
    ("int32_t",), "void" and "" are ()."""
    types = tuple(re.sub(r"\s*\w+$", "", p.strip()) for p in parameters.split(","))
    return () if types in (("",), ("void",)) else types


def listed():
    """{name: (return type, parameter types)} in the list's order."""
    rows = {}
    for number, line in enumerate((ROOT / LIST).read_text().splitlines(), 1):
        if line.startswith("  X("):
            row = ROW.fullmatch(line)
            if not row:
                sys.exit(f"{LIST}:{number}: not a row X(type, name, (parameters)): {line}")
            if row[2] in rows:
                sys.exit(f"{LIST}:{number}: {row[2]} is listed twice")
            rows[row[2]] = (row[1].strip(), parameter_types(row[3]))
    if not rows:
        sys.exit(f"{LIST}: no rows X(type, name, (parameters))")
    return rows


def shown(result, parameters):
    """A type as "result(parameter, ...)", ctypes' types by their names."""
    name = lambda t: getattr(t, "__name__", t)  # noqa: E731
    return f"{name(result)}({', '.join(map(name, parameters))})"


def differences(path, declared, rows, names):
    """How the declarations of `path`, {name: type}, differ from the list's
    rows: the exports it lacks, the names the list lacks, and each export
    whose type is not the row's in `names` (the C types named in its
    language; a type without one shown as "<C type>?"). Without `names`,
    only the names are compared."""
    text = []
    lacks = [n for n in rows if n not in declared]
    unlisted = [n for n in declared if n not in rows]
    if lacks:
        text.append(f"{path} lacks {', '.join(lacks)}")
    if unlisted:
        text.append(f"{path} has {', '.join(unlisted)}, which the list lacks")
    for name, (result, parameters) in rows.items():
        if names and name in declared:
            expected = tuple(names.get(t, f"{t}?") for t in (result, *parameters))
            if declared[name] != (expected[0], expected[1:]):
                text.append(f"{path} declares {name} as {shown(*declared[name])}, the list as "
                            f"{shown(result, parameters)}, which is {shown(expected[0], expected[1:])}")
    return text


def main():
    rows = listed()
    header = "Halvex/include/halvex.h"
    declared = re.findall(r"^HALVEX_API [^(;]*?(\w+)\(", (ROOT / header).read_text(), re.M)
    csharp = "examples/csharp/Halvex.cs"
    externs = {m[2]: (m[1], parameter_types(m[3])) for m in re.finditer(
        r"public static extern (\w+) (\w+)\(([^)]*)\)", (ROOT / csharp).read_text())}
    problems = (differences(header, dict.fromkeys(declared), rows, None)
                + differences("bindings/python/halvex/_binding.py", EXPORTS, rows, PYTHON)
                + differences(csharp, externs, rows, CSHARP))
    if problems:
        sys.exit(f"the exports declared by hand differ from {LIST}:\n  " + "\n  ".join(problems))
    print("halvex.h, the Python binding and the C# example declare the "
          f"{len(rows)} listed exports")


if __name__ == "__main__":
    main()
