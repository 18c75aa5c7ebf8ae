#!/usr/bin/env python3
"""Writes the bytes a background texture hash covers, in the console's order.

usage: background_bytes.py RDRAM_DUMP START LENGTH TRAILER_HEX OUT

RDRAM_DUMP holds guest memory as the host keeps it (32-bit words in host order, so the console's
byte a lies at a XOR 3). START and LENGTH are decimal; TRAILER_HEX is appended as it stands.
"""
import sys


def main():
    dump_path, start, length, trailer, out_path = sys.argv[1:]
    start, length = int(start), int(length)
    with open(dump_path, "rb") as f:
        dump = f.read()
    data = bytes(dump[a ^ 3] for a in range(start, start + length)) + bytes.fromhex(trailer)
    with open(out_path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
