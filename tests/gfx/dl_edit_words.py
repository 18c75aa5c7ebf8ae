#!/usr/bin/env python3
"""Checks the expected words of the display-list edit table against encodings made here on their own.

  dl_edit_words.py TABLE

Each line of TABLE is "W0 W1 MEANING" (hex words, then what the command means), for example
"ED000000 005003C0 scissor 0 0 320 240". Meanings:
  scissor ULX ULY LRX LRY [MODE]  set scissor, corners in pixels (the lower right one exclusive)
  fill ULX ULY LRX LRY            fill rectangle, corners in pixels, both inclusive
  texrect ULX ULY LRX LRY         texture rectangle of tile 0
  fillcolor R G B A               set fill colour: one 5-5-5-1 colour in both halves
  fog RATIO START                 the fog move word for a far-to-near ratio and a fog start
  fogword VALUE                   the fog move word holding VALUE
  anything f3dex2_words.py encodes (pipe_sync, moveword, othermode_h, tri1, ...)
Prints "ok" and exits 0 when every line matches, else names the first difference and exits 1."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from f3dex2_words import command  # noqa: E402


def quarters(x, y):
    """Two 12-bit quarter-pixel fields packed as the RDP packs a corner."""
    (word,) = struct.unpack(">I", struct.pack(">I", ((x * 4) << 12) | (y * 4)))
    return word


def round_half_away(v):
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)


def fog_value(ratio, start):
    if ratio <= 1.0001:
        return 0x7D008400
    s = max(1.01 / ratio, start)
    c = min(((ratio + 1 - 2 / s) / (ratio - 1) + 1) * 500, 996)
    d = 1000 - c
    multiplier = round_half_away(min(128000 / d, 32767))
    offset = round_half_away(max(-32768, min(32767, (500 - c) * 256 / d)))
    (word,) = struct.unpack(">I", struct.pack(">Hh", multiplier, offset))
    return word


def encode(name, args):
    if name == "scissor":
        ulx, uly, lrx, lry = (int(v, 0) for v in args[:4])
        mode = int(args[4], 0) if len(args) > 4 else 0
        return 0xED000000 | quarters(ulx, uly), (mode << 24) | quarters(lrx, lry)
    if name == "fill":
        ulx, uly, lrx, lry = (int(v, 0) for v in args)
        return 0xF6000000 | quarters(lrx, lry), quarters(ulx, uly)
    if name == "texrect":
        ulx, uly, lrx, lry = (int(v, 0) for v in args)
        return 0xE4000000 | quarters(lrx, lry), quarters(ulx, uly)
    if name == "fillcolor":
        r, g, b, a = (int(v, 0) for v in args)
        (colour,) = struct.unpack(">H", struct.pack(">H", (r << 11) | (g << 6) | (b << 1) | a))
        (word,) = struct.unpack(">I", struct.pack(">HH", colour, colour))
        return 0xF7000000, word
    if name == "fog":
        return 0xDB080000, fog_value(float(args[0]), float(args[1]))
    if name == "fogword":
        return 0xDB080000, int(args[0], 0)
    return command(name, args)


def main():
    with open(sys.argv[1]) as table:
        for number, line in enumerate(table, 1):
            fields = line.split()
            if not fields:
                continue
            want = (int(fields[0], 16), int(fields[1], 16))
            got = encode(fields[2], fields[3:])
            if want != got:
                print("line %d (%s): table holds %08X %08X, encoded %08X %08X"
                      % (number, " ".join(fields[2:]), want[0], want[1], got[0], got[1]))
                return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
