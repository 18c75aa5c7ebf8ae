#!/usr/bin/env python3
"""Writes a PNG of SIZE x SIZE texels (default 64) in which every texel has a colour of its own:
red steps with the column and green with the row, far enough apart that the video output's gamma
keeps them apart in 8 bits; blue and alpha are constant.

usage: distinct_texture_fixture.py OUT.png [SIZE]"""
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    size = int(sys.argv[2]) if len(sys.argv) == 3 else 64
    if not 1 <= size <= 64:
        sys.exit("SIZE must be 1 to 64: the colours step by 4 in 8 bits")
    rows = b"".join(
        b"\0" + bytes(c for x in range(size) for c in (x * 4 + 2, y * 4 + 2, 128, 255)) for y in range(size))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    with open(sys.argv[1], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
