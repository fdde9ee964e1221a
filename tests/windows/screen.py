#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a screenshot of the X server (xwd -root -silent) for the Windows
desktop tests:

    screen.py png SHOT.xwd OUT.png [X Y W H]
        the picture (or the rectangle of it) as a PNG file
    screen.py count SHOT.xwd X Y W H RRGGBB [TOLERANCE]
        how many pixels of the rectangle have that colour, each channel
        within TOLERANCE (default 0)
    screen.py greys SHOT.xwd X Y W H
        how many pixels of the rectangle are neutral greys (the channels
        within 2 of each other) between black and white (40 to 235)
    screen.py colours SHOT.xwd X Y W H [N]
        the N commonest colours of the rectangle with their counts

Only what Xvfb writes is read: a ZPixmap of 24 or 32 bits a pixel."""

import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, "rb").read()
    if len(data) < 100:
        raise SystemExit(f"screen: {path} is no xwd picture")
    fields = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format = fields[0], fields[1], fields[2]
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    ncolors = fields[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise SystemExit(f"screen: {path}: only 24- and 32-bit ZPixmap pictures are read")
    start = header_size + 12 * ncolors
    if len(data) < start + bytes_per_line * height:
        raise SystemExit(f"screen: {path} ends before its last row")
    step = bits_per_pixel // 8
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        if byte_order == 0:  # least significant byte first: B G R (X)
            rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, len(line), step)])
        else:
            off = step - 3
            rows.append([(line[i + off], line[i + off + 1], line[i + off + 2]) for i in range(0, len(line), step)])
    return width, height, rows


def rectangle(rows, width, height, args):
    x, y, w, h = (int(a) for a in args)
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(width, x + w), min(height, y + h)
    return [row[x0:x1] for row in rows[y0:y1]]


def write_png(path, pixels):
    height = len(pixels)
    width = len(pixels[0]) if height else 0
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    command, shot = argv[1], argv[2]
    width, height, rows = read_xwd(shot)
    if command == "png" and len(argv) in (4, 8):
        write_png(argv[3], rectangle(rows, width, height, argv[4:8]) if len(argv) == 8 else rows)
    elif command == "count" and len(argv) in (8, 9):
        want = tuple(int(argv[7][i:i + 2], 16) for i in (0, 2, 4))
        tolerance = int(argv[8]) if len(argv) == 9 else 0
        area = rectangle(rows, width, height, argv[3:7])
        print(sum(1 for row in area for p in row if all(abs(p[i] - want[i]) <= tolerance for i in range(3))))
    elif command == "greys" and len(argv) == 7:
        area = rectangle(rows, width, height, argv[3:7])
        print(sum(1 for row in area for p in row if max(p) - min(p) <= 2 and 40 <= p[0] <= 235))
    elif command == "colours" and len(argv) in (7, 8):
        counts = {}
        for row in rectangle(rows, width, height, argv[3:7]):
            for p in row:
                counts[p] = counts.get(p, 0) + 1
        for colour, n in sorted(counts.items(), key=lambda item: -item[1])[:int(argv[7]) if len(argv) == 8 else 10]:
            print("%02x%02x%02x %d" % (*colour, n))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
