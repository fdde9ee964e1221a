#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Packs PNG pictures into one Windows icon (.ico), each picture stored as
the PNG it is (which Windows reads since Vista):

    make-ico.py OUT.ico SIZE.png...

Every PNG must be square, at most 256 pixels wide; the icon lists them in
the order given. The file is written whole or not at all."""

import os
import struct
import sys
import tempfile


def png_size(data, name):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError(f"{name}: not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    if width != height or not 1 <= width <= 256:
        raise ValueError(f"{name}: {width}x{height}; an icon's picture is square, at most 256 pixels")
    return width


def main(argv):
    if len(argv) < 3:
        print("usage: make-ico.py OUT.ico SIZE.png...", file=sys.stderr)
        return 2
    out, names = argv[1], argv[2:]
    pictures = []
    for name in names:
        with open(name, "rb") as f:
            data = f.read()
        pictures.append((png_size(data, name), data))
    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries, bodies = b"", b""
    for size, data in pictures:
        # A width or height of 256 is written as 0.
        side = 0 if size == 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        bodies += data
        offset += len(data)
    folder = os.path.dirname(os.path.abspath(out))
    fd, temporary = tempfile.mkstemp(dir=folder, prefix=".make-ico-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(header + entries + bodies)
        os.replace(temporary, out)
    except BaseException:
        os.unlink(temporary)
        raise
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (OSError, ValueError) as error:
        print(f"make-ico: {error}", file=sys.stderr)
        sys.exit(1)
