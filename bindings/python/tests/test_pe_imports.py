"""The Windows C runtime choice: a DLL's PE import table read in pure Python,
from the Halvex.dll that mingw-w64 cross-builds and from small made-up files
(an MSVC-style DLL, damaged ones)."""

from __future__ import annotations

import struct
import sys
from pathlib import Path
from typing import Dict, List, Union

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

import halvex  # noqa: E402
from halvex._pe_imports import c_runtime_of, imported_functions  # noqa: E402
from conftest import required_env  # noqa: E402


@pytest.fixture(scope="session")
def halvex_dll() -> Path:
    """Halvex.dll as mingw-w64 cross-builds it: the Windows build's, which ctest
    of that build names."""
    return Path(required_env("HALVEX_DLL"))


def test_the_mingw_dll_frees_with_msvcrt(halvex_dll: Path) -> None:
    imports = imported_functions(str(halvex_dll))
    assert sorted(name.lower() for name in imports) == ["kernel32.dll", "msvcrt.dll",
                                                         "openvr_api.dll"]
    assert {"malloc", "free"} <= set(imports["msvcrt.dll"])
    assert "VR_InitInternal2" in imports["openvr_api.dll"]
    assert c_runtime_of(str(halvex_dll)) == "msvcrt.dll"


# --- Made-up PE files ---------------------------------------------------------

Import = Union[str, int]  # a function by name, or by ordinal
SECTION_RVA, SECTION_OFFSET = 0x1000, 0x200


def pe_file(imports: Dict[str, List[Import]], plus: bool = True) -> bytearray:
    """A DLL of headers and one section holding an import table: PE32+ (64-bit)
    or PE32."""
    thunk = 8 if plus else 4
    at = 20 * (len(imports) + 1)
    thunk_arrays = []
    for functions in imports.values():
        thunk_arrays.append(at)
        at += thunk * (len(functions) + 1)
    section = bytearray(at)
    strings = bytearray()

    def string(text: bytes, hint: bool) -> int:
        rva = SECTION_RVA + at + len(strings)
        strings.extend((b"\0\0" if hint else b"") + text + b"\0")
        if len(strings) % 2:
            strings.append(0)
        return rva

    for i, (dll, functions) in enumerate(imports.items()):
        array = thunk_arrays[i]
        for k, function in enumerate(functions):
            entry = (1 << (8 * thunk - 1)) | function if isinstance(function, int) \
                else string(function.encode(), hint=True)
            struct.pack_into("<Q" if plus else "<I", section, array + thunk * k, entry)
        struct.pack_into("<5I", section, 20 * i, SECTION_RVA + array, 0, 0,
                         string(dll.encode(), hint=False), SECTION_RVA + array)
    section += strings

    optional_size = (112 if plus else 96) + 16 * 8
    header = bytearray(SECTION_OFFSET)
    header[0:2] = b"MZ"
    struct.pack_into("<I", header, 0x3C, 0x40)
    header[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", header, 0x44, 0x8664 if plus else 0x14C, 1, 0, 0, 0,
                     optional_size, 0x2022)
    optional = 0x44 + 20
    struct.pack_into("<H", header, optional, 0x20B if plus else 0x10B)
    directories = optional + (112 if plus else 96)
    struct.pack_into("<I", header, directories - 4, 16)
    struct.pack_into("<II", header, directories + 8, SECTION_RVA, 20 * (len(imports) + 1))
    struct.pack_into("<8sIIII", header, optional + optional_size, b".idata", len(section),
                     SECTION_RVA, len(section), SECTION_OFFSET)
    return header + section


@pytest.mark.parametrize("imports, plus, runtime", [
    # MSVC builds reach the UCRT through its api-set forwarders.
    ({"api-ms-win-crt-heap-l1-1-0.dll": ["free", "malloc"], "KERNEL32.dll": ["Sleep"]}, True,
     "ucrtbase.dll"),
    ({"KERNEL32.dll": ["Sleep"], "ucrtbase.dll": ["malloc", "free"]}, True, "ucrtbase.dll"),
    ({"msvcrt.dll": [17, "free"]}, True, "msvcrt.dll"),     # with an import by ordinal
    ({"MSVCR120.dll": ["free"]}, False, "MSVCR120.dll"),    # 32-bit, an older MSVC runtime
])
def test_the_runtime_is_the_one_free_comes_from(tmp_path: Path, imports: Dict[str, List[Import]],
                                               plus: bool, runtime: str) -> None:
    dll = tmp_path / "Halvex.dll"
    dll.write_bytes(pe_file(imports, plus))
    assert imported_functions(str(dll)) == {
        name: [f for f in functions if isinstance(f, str)] for name, functions in imports.items()}
    assert c_runtime_of(str(dll)) == runtime


def test_a_dll_without_free_asks_for_c_runtime(tmp_path: Path) -> None:
    dll = tmp_path / "Halvex.dll"
    dll.write_bytes(pe_file({"KERNEL32.dll": ["HeapFree"]}))
    with pytest.raises(halvex.HalvexError, match="pass c_runtime="):
        c_runtime_of(str(dll))


def damaged(change: str) -> bytearray:
    data = pe_file({"msvcrt.dll": ["free"]})
    name_rva = struct.unpack_from("<I", data, SECTION_OFFSET + 12)[0]
    if change == "truncated":
        return data[:0x100]
    if change == "no MZ":
        data[0:2] = b"ZM"
    elif change == "no PE":
        data[0x40:0x44] = b"NE\0\0"
    elif change == "magic":
        struct.pack_into("<H", data, 0x44 + 20, 0x107)
    elif change == "name outside":
        struct.pack_into("<I", data, SECTION_OFFSET + 12, 0x9000)
    elif change == "name unending":
        start = SECTION_OFFSET + name_rva - SECTION_RVA
        data[start:] = b"A" * (len(data) - start)
        data += b"A" * 1024
    return data


@pytest.mark.parametrize("change, words", [
    ("truncated", "run past the end of the file"),
    ("no MZ", "no MZ header"),
    ("no PE", "no PE signature"),
    ("magic", "unknown optional header magic 0x107"),
    ("name outside", "RVA 0x9000 lies in no section"),
    ("name unending", "has no end within 512 bytes"),
])
def test_a_damaged_file_is_a_halvex_error_naming_it(tmp_path: Path, change: str,
                                                    words: str) -> None:
    dll = tmp_path / "Halvex.dll"
    dll.write_bytes(damaged(change))
    with pytest.raises(halvex.HalvexError, match=words) as caught:
        c_runtime_of(str(dll))
    message = str(caught.value)
    assert str(dll) in message and "\n" not in message and len(message) < 400


@pytest.mark.parametrize("limit, imports, words", [
    ("_MAX_DLLS", {"a.dll": ["f"], "b.dll": ["g"], "c.dll": ["free"]},
     "more than 2 imported DLLs"),
    ("_MAX_FUNCTIONS", {"msvcrt.dll": ["malloc", "calloc", "free"]},
     "more than 2 functions from one DLL"),
])
def test_tables_longer_than_the_bounds_are_refused(monkeypatch: pytest.MonkeyPatch,
                                                   tmp_path: Path, limit: str,
                                                   imports: Dict[str, List[Import]],
                                                   words: str) -> None:
    # The real bounds (4096 DLLs, 65536 functions) at 2, so a small file reaches them.
    monkeypatch.setattr(halvex._pe_imports, limit, 2)
    dll = tmp_path / "Halvex.dll"
    dll.write_bytes(pe_file(imports))
    with pytest.raises(halvex.HalvexError, match=words):
        c_runtime_of(str(dll))


@pytest.mark.parametrize("what", ["missing", "directory"])
def test_what_is_not_a_file_is_a_halvex_error(tmp_path: Path, what: str) -> None:
    path = tmp_path / "Halvex.dll"
    if what == "directory":
        path.mkdir()
    with pytest.raises(halvex.HalvexError, match="cannot read|not a regular file"):
        imported_functions(str(path))
