#!/usr/bin/env python3
"""Reads a TrueType font's own tables, as an outside judge of the engine's text metrics.

Usage: font_metrics.py FONT SIZE TEXT
Prints "ascent descent" (hhea, scaled to SIZE pixels), then one line per character of TEXT
with its code point and advance width (hmtx scaled to SIZE; the notdef glyph's when cmap
has none)."""
import struct
import sys


def tables(data):
    count = struct.unpack(">H", data[4:6])[0]
    found = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        found[tag.decode("latin-1")] = data[offset:offset + length]
    return found


def glyph_index(cmap, code):
    count = struct.unpack(">H", cmap[2:4])[0]
    for i in range(count):
        platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
        if (platform, encoding) not in ((3, 1), (0, 3)):
            continue
        sub = cmap[offset:]
        if struct.unpack(">H", sub[0:2])[0] != 4:
            continue
        segments = struct.unpack(">H", sub[6:8])[0] // 2
        ends = struct.unpack(">%dH" % segments, sub[14:14 + 2 * segments])
        base = 16 + 2 * segments
        starts = struct.unpack(">%dH" % segments, sub[base:base + 2 * segments])
        deltas = struct.unpack(">%dh" % segments, sub[base + 2 * segments:base + 4 * segments])
        range_at = base + 4 * segments
        offsets = struct.unpack(">%dH" % segments, sub[range_at:range_at + 2 * segments])
        for s in range(segments):
            if starts[s] <= code <= ends[s]:
                if offsets[s] == 0:
                    return (code + deltas[s]) & 0xFFFF
                at = range_at + 2 * s + offsets[s] + 2 * (code - starts[s])
                glyph = struct.unpack(">H", sub[at:at + 2])[0]
                return (glyph + deltas[s]) & 0xFFFF if glyph else 0
        return 0
    return 0


def main():
    path, size, text = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    t = tables(open(path, "rb").read())
    units = struct.unpack(">H", t["head"][18:20])[0]
    ascender, descender = struct.unpack(">hh", t["hhea"][4:8])
    metrics = struct.unpack(">H", t["hhea"][34:36])[0]
    scale = size / units
    print("%.6f %.6f" % (ascender * scale, -descender * scale))
    for ch in text:
        glyph = glyph_index(t["cmap"], ord(ch))
        at = 4 * min(glyph, metrics - 1)
        advance = struct.unpack(">H", t["hmtx"][at:at + 2])[0]
        print("%d %.6f" % (ord(ch), advance * scale))


main()
