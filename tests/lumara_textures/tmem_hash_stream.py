#!/usr/bin/env python3
"""Writes the byte streams that the TMEM hash feeds to XXH3, for xxhsum -H3 to hash.

Usage: tmem_hash_stream.py CASES_FILE
Each line of the cases file: TMEM_FILE OUT_FILE fmt siz line tmem palette width height tlut version.
The stream: the texel rows the tile reads (wrapping within the TMEM range, odd rows' partial last
words read from the other half of the word from version 4), the palette (only the entries that the
texels use from version 5), then width, height, tlut, line, siz and fmt, little-endian.
"""
import sys


def stream(tmem, fmt, siz, line, address, palette, width, height, tlut, version):
    width &= 0xFFFF
    height &= 0xFFFF
    rgba32 = fmt == 0 and siz == 3
    size = 2048 if rgba32 or (tlut and version >= 3) else 4096
    row_bytes = max(1, (width << (2 if rgba32 else siz)) >> 1)
    stride = line * 8
    start = (address * 8) % size
    out = bytearray()
    texels = []  # byte values the texels hold, for the palette marks

    def take(first, count, half):
        for x in range(first, first + count):
            out.append(tmem[x | half])
            texels.append(tmem[x | half])

    def span(a, n, half, odd):
        if a + n > size:
            take(a, size - a, half)
            a2, n2 = 0, min(n - (size - a), a)
        else:
            a2, n2 = a, n
        if version >= 4 and odd:
            whole = n2 - n2 % 8
            take(a2, whole, half)
            r = n2 % 8
            b = a2 + whole
            if r >= 5:
                take(b, r - 4, half)
                take(b + 4, 4, half)
            elif r >= 1:
                take(b + 4, r, half)
        else:
            take(a2, n2, half)

    halves = [0, 2048] if rgba32 else [0]
    if version <= 1 or stride <= row_bytes:
        length = (stride * (height - 1) + row_bytes) % (1 << 32)
        for half in halves:
            span(start, length, half, False)
    else:
        for half in halves:
            for row in range(height):
                span((start + row * stride) % size, row_bytes, half, row % 2 == 1)

    if tlut:
        used = set()
        for value in texels:
            if siz == 0:
                used.update([value & 15, value >> 4])
            else:
                used.add(value)
        if siz == 0:
            base = 2048 + (palette % 16) * 128
            if version < 5 or len(used) == 16:
                out += tmem[base:base + 128]
            else:
                for e in sorted(used):
                    out += tmem[base + 8 * e:base + 8 * e + 8]
        elif version < 5:
            out += tmem[2048:4096]
        else:
            for group in range(4):
                entries = sorted(e for e in used if e // 64 == group)
                if len(entries) == 64:
                    out += tmem[2048 + 512 * group:2048 + 512 * group + 512]
                else:
                    for e in entries:
                        out += tmem[2048 + 8 * e:2048 + 8 * e + 8]

    out += width.to_bytes(2, "little") + height.to_bytes(2, "little") + tlut.to_bytes(4, "little")
    out += line.to_bytes(2, "little") + bytes([siz, fmt])
    return bytes(out)


def main():
    for line in open(sys.argv[1]):
        fields = line.split()
        tmem = open(fields[0], "rb").read()
        values = [int(v) for v in fields[2:]]
        open(fields[1], "wb").write(stream(tmem, *values))


if __name__ == "__main__":
    main()
