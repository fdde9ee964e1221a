#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that Windows executables carry the resources the Explorer shows:
an icon group (what the file, the taskbar and the Start menu show) and
version information naming VERSION (the file's properties).

    resources.py VERSION EXE...

Exit status 1, with a line for each executable that lacks one."""

import struct
import sys

RT_GROUP_ICON, RT_VERSION = 14, 16


def resource_types(path):
    data = open(path, "rb").read()
    if data[:2] != b"MZ":
        raise ValueError("not a Windows executable")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]  # the resource directory
    if rva == 0:
        return set(), b""
    table = optional + optional_size
    for i in range(sections):
        name, vsize, vaddr, rawsize, rawptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if vaddr <= rva < vaddr + max(vsize, rawsize):
            start = rawptr + (rva - vaddr)
            section = data[rawptr:rawptr + rawsize]
            named, numbered = struct.unpack_from("<HH", data, start + 12)
            types = set()
            for e in range(named + numbered):
                ident = struct.unpack_from("<I", data, start + 16 + 8 * e)[0]
                if not ident & 0x80000000:
                    types.add(ident)
            return types, section
    raise ValueError("its resource directory lies in no section")


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    version, failed = argv[1], False
    for path in argv[2:]:
        try:
            types, section = resource_types(path)
        except (ValueError, struct.error) as e:
            print(f"resources: {path}: {e}")
            failed = True
            continue
        lacks = []
        if RT_GROUP_ICON not in types:
            lacks.append("an icon")
        if RT_VERSION not in types:
            lacks.append("version information")
        elif ("FileVersion\0\0" + version).encode("utf-16-le") not in section and \
                ("FileVersion\0" + version).encode("utf-16-le") not in section:
            lacks.append(f"the file version {version}")
        if lacks:
            print(f"resources: {path} lacks {' and '.join(lacks)}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
