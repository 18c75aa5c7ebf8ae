#!/usr/bin/env python3
"""Checks a dump of console RAM (host-order 32-bit words, as guest memory holds them) against display-list
commands or an s15.16 matrix encoded here on their own, from the F3DEX2 command layouts.

  f3dex2_words.py commands DUMP "vtx 4 0x1000; tri1 0 1 2; end"
  f3dex2_words.py matrix DUMP 1 0 0 0  0 1 0 0  0 0 1 0  10 20 30 1

Prints "ok" and exits 0 when every word matches, else names the first difference and exits 1."""
import math
import struct
import sys


def command(name, args):
    a = [int(v, 0) for v in args]
    if name == "vtx":
        count, address = a[0], a[1]
        first = a[2] if len(a) > 2 else 0
        return (0x01 << 24) | (count << 12) | ((first + count) << 1), address
    if name == "tri1":
        v0, v1, v2 = a
        return (0x05 << 24) | (v0 * 2 << 16) | (v1 * 2 << 8) | v2 * 2, 0
    if name == "tri2":
        return 0x06000204, 0x00000406
    if name == "quad":
        return 0x07000204, 0x00000406
    if name == "mtx":
        address, params = a
        return 0xDA380000 | (params ^ 1), address
    if name == "call":
        return 0xDE000000, a[0]
    if name == "branch":
        return 0xDE010000, a[0]
    if name == "end":
        return 0xDF000000, 0
    if name == "moveword":
        index, offset, data = a
        return (0xDB << 24) | (index << 16) | offset, data
    if name == "segment":
        number, base = a
        return 0xDB060000 | number * 4, base
    if name == "geometry":
        clear, set_bits = a
        return (0xD9 << 24) | (~clear & 0xFFFFFF), set_bits
    if name in ("othermode_l", "othermode_h"):
        shift, length, data = a
        opcode = 0xE2 if name == "othermode_l" else 0xE3
        return (opcode << 24) | ((32 - shift - length) << 8) | (length - 1), data
    if name == "combine":
        return (0xFC << 24) | (a[0] & 0xFFFFFF), a[1]
    syncs = {"load_sync": 0xE6, "pipe_sync": 0xE7, "tile_sync": 0xE8, "full_sync": 0xE9}
    if name in syncs:
        return syncs[name] << 24, 0
    raise SystemExit("unknown command " + name)


def console_words(data):
    """The dump's words in the console's order of values."""
    return list(struct.unpack("<%dI" % (len(data) // 4), data))


def check(expected, actual):
    for k, (want, got) in enumerate(zip(expected, actual)):
        if want != got:
            print("word %d: expected %08X, dump holds %08X" % (k, want, got))
            return 1
    if len(actual) < len(expected):
        print("dump holds %d words, expected %d" % (len(actual), len(expected)))
        return 1
    print("ok")
    return 0


def main():
    mode, dump = sys.argv[1], sys.argv[2]
    with open(dump, "rb") as f:
        actual = console_words(f.read())
    if mode == "commands":
        expected = []
        for item in sys.argv[3].split(";"):
            fields = item.split()
            if fields:
                expected.extend(command(fields[0], fields[1:]))
        return check(expected, actual)
    if mode == "matrix":
        values = [float(v) for v in sys.argv[3:19]]
        fixed = [int(math.floor(v * 65536 + 0.5)) & 0xFFFFFFFF for v in values]
        whole = [f >> 16 for f in fixed]
        fraction = [f & 0xFFFF for f in fixed]
        big_endian = struct.pack(">16H16H", *whole, *fraction)
        return check(list(struct.unpack(">16I", big_endian)), actual)
    raise SystemExit("unknown mode " + mode)


if __name__ == "__main__":
    sys.exit(main())
