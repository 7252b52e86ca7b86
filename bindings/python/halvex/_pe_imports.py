"""What a Windows DLL imports, read from its PE import table in pure Python.

A DLL's malloc and free come from the C runtime it imports: msvcrt.dll for a
MinGW build, the UCRT (api-ms-win-crt-heap-*.dll, which is ucrtbase.dll) for
an MSVC build. The trigger array must go back to that runtime's free, so the
binding asks the DLL file which one it is.
"""

import os
import re
import stat
import struct
from typing import Dict, List, Tuple

from ._errors import HalvexError

# Bounds on what is read, so a damaged or hostile file costs little.
_MAX_FILE_SIZE = 256 << 20
_MAX_DLLS = 4096
_MAX_FUNCTIONS = 65536
_MAX_NAME = 512

_PE32, _PE32_PLUS = 0x10B, 0x20B
_IMPORT_DIRECTORY = 1


class _Damaged(Exception):
    """A PE structure that is not where it should be; the text says what."""


class _Image:
    """The bytes of a PE file with bounds-checked reads and RVA lookup."""

    def __init__(self, data: bytes) -> None:
        self.data = data
        if data[:2] != b"MZ":
            raise _Damaged("no MZ header at offset 0")
        pe = self.u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise _Damaged(f"no PE signature at offset {pe:#x}")
        coff = pe + 4
        section_count = self.u16(coff + 2)
        optional_size = self.u16(coff + 16)
        optional = coff + 20
        magic = self.u16(optional)
        if magic == _PE32:
            self.thunk_size, directories = 4, optional + 96
        elif magic == _PE32_PLUS:
            self.thunk_size, directories = 8, optional + 112
        else:
            raise _Damaged(f"unknown optional header magic {magic:#x} at offset {optional:#x}")
        self.directory_count = self.u32(directories - 4)
        self.directories = directories
        self.sections: List[Tuple[int, int, int, int]] = []
        table = optional + optional_size
        for i in range(section_count):
            at = table + 40 * i
            virtual_size, address, raw_size, raw_pointer = struct.unpack_from(
                "<4I", self.bytes_at(at + 8, 16))
            self.sections.append((address, max(virtual_size, raw_size), raw_pointer, raw_size))

    def bytes_at(self, offset: int, size: int) -> bytes:
        if offset < 0 or offset + size > len(self.data):
            raise _Damaged(f"{size} bytes at offset {offset:#x} run past the end of the file")
        return self.data[offset:offset + size]

    def u16(self, offset: int) -> int:
        return int(struct.unpack("<H", self.bytes_at(offset, 2))[0])

    def u32(self, offset: int) -> int:
        return int(struct.unpack("<I", self.bytes_at(offset, 4))[0])

    def thunk(self, offset: int) -> int:
        code = "<Q" if self.thunk_size == 8 else "<I"
        return int(struct.unpack(code, self.bytes_at(offset, self.thunk_size))[0])

    def offset(self, rva: int) -> int:
        """The file offset of a relative virtual address."""
        for address, size, raw_pointer, raw_size in self.sections:
            if address <= rva < address + size:
                if rva - address >= raw_size:
                    raise _Damaged(f"RVA {rva:#x} lies in a section's uninitialised part")
                return raw_pointer + rva - address
        raise _Damaged(f"RVA {rva:#x} lies in no section")

    def name(self, rva: int) -> str:
        start = self.offset(rva)
        end = self.data.find(b"\0", start, start + _MAX_NAME)
        if end < 0:
            raise _Damaged(f"the name at RVA {rva:#x} has no end within {_MAX_NAME} bytes")
        text = self.data[start:end]
        if not re.fullmatch(rb"[\x21-\x7e]+", text):
            raise _Damaged(f"the name at RVA {rva:#x} is not printable ASCII")
        return text.decode("ascii")

    def imports(self) -> Dict[str, List[str]]:
        if self.directory_count <= _IMPORT_DIRECTORY:
            return {}
        table_rva = self.u32(self.directories + 8 * _IMPORT_DIRECTORY)
        if table_rva == 0:
            return {}
        table = self.offset(table_rva)
        result: Dict[str, List[str]] = {}
        for i in range(_MAX_DLLS + 1):
            names_rva, _, _, name_rva, addresses_rva = struct.unpack_from(
                "<5I", self.bytes_at(table + 20 * i, 20))
            if (names_rva, name_rva, addresses_rva) == (0, 0, 0):
                return result
            if i == _MAX_DLLS:
                break
            result.setdefault(self.name(name_rva), []).extend(
                self.functions(names_rva or addresses_rva))
        raise _Damaged(f"more than {_MAX_DLLS} imported DLLs, or the import table has no end")

    def functions(self, thunks_rva: int) -> List[str]:
        at = self.offset(thunks_rva)
        ordinal_flag = 1 << (8 * self.thunk_size - 1)
        names: List[str] = []
        for _ in range(_MAX_FUNCTIONS):
            entry = self.thunk(at)
            if entry == 0:
                return names
            if not entry & ordinal_flag:  # imports by ordinal have no name
                names.append(self.name((entry & 0x7FFFFFFF) + 2))  # after the 2-byte hint
            at += self.thunk_size
        raise _Damaged(f"more than {_MAX_FUNCTIONS} functions from one DLL, or no end")


def _read(path: str) -> bytes:
    try:
        with open(path, "rb") as file:
            if not stat.S_ISREG(os.fstat(file.fileno()).st_mode):
                raise HalvexError(f"'{path}' is not a regular file, so not a DLL")
            data = file.read(_MAX_FILE_SIZE + 1)
    except OSError as error:
        raise HalvexError(f"cannot read '{path}': {error.strerror}") from None
    if len(data) > _MAX_FILE_SIZE:
        raise HalvexError(f"'{path}' is larger than {_MAX_FILE_SIZE >> 20} MiB, so not a DLL")
    return data


def imported_functions(path: str) -> Dict[str, List[str]]:
    """For each DLL that the PE file at `path` imports by name (as written in
    the file, e.g. "msvcrt.dll"), the names of the functions it imports."""
    try:
        return _Image(_read(path)).imports()
    except _Damaged as problem:
        raise HalvexError(f"'{path}' is not a PE file Halvex can read: {problem}") from None


def c_runtime_of(path: str) -> str:
    """The C runtime whose free() releases what the DLL at `path` mallocs: the
    DLL it imports free from ("msvcrt.dll"; "ucrtbase.dll" for the UCRT's
    api-ms-win-crt-* forwarders)."""
    for dll, functions in imported_functions(path).items():
        if "free" in functions:
            return "ucrtbase.dll" if dll.lower().startswith("api-ms-win-crt-") else dll
    raise HalvexError(f"'{path}' imports free() from no DLL, so the binding cannot tell which C "
                      "runtime releases its trigger array; pass c_runtime= to name it")
