#!/usr/bin/env python3
"""Writes the files a texture dump should hold, for the dump test to compare byte for byte.

Usage: texture_dump_oracle.py CASES_JSON
A list of cases, each with "rdram" (guest memory file), "out" (folder for the files), "hash", "tile" (sampled tile descriptor), "width", "height", "tlut", "load" and "palette"
(each {"type", "texture", "tile"}: the loads recorded at the tile's TMEM word and at its palette word).
Writes BASE.rice.rdram/.rice.json, BASE.rice.palette.rdram/.json when due, and BASE.tile.json; the
.tmem file is the test's own fixture. Ranges are cut to the RDRAM file's size.
"""
import json
import os
import sys

M = 0xFFFFFFFF
TYPES = {0: "Tile", 1: "Block", 2: "TLUT"}
TLUTS = {0x8000: "RGBA16", 0xC000: "IA16"}


def cut(start, length, size):
    start &= M
    length &= M
    if start >= size:
        return start, 0
    return start, min(length, size - start)


def source_range(load, tile, width, height, size):
    image, lt = load["texture"], load["tile"]
    row = ((image["width"] << image["siz"]) >> 1) & M
    first = (((lt["uls"] >> 2) << image["siz"]) >> 1) & M
    start, length = image["address"], 0
    if load["type"] == 0:
        start = image["address"] + (lt["ult"] >> 2) * row + first
        length = ((lt["lrt"] >> 2) - (lt["ult"] >> 2) + 1) * row
    elif load["type"] == 1:
        start = image["address"] + lt["ult"] * row + first
        length = (((lt["lrs"] - lt["uls"]) & M) >> (4 - lt["siz"])) * 8 + 8
        row = max(row, tile["line"] * 8)
    sampled = (width << tile["siz"]) >> 1
    return cut(start, max(length & M, (max(sampled, row) * height) & M), size)


def palette_range(load, size):
    image, lt = load["texture"], load["tile"]
    start = image["address"] + (((lt["uls"] >> 2) << image["siz"]) >> 1)
    length = ((lt["lrt"] >> 2) - (lt["ult"] >> 2)) * ((image["width"] << image["siz"]) >> 1) \
        + ((lt["lrs"] >> 2) - (lt["uls"] >> 2)) * 8 + 8
    return cut(start, length, size)


def text(obj):
    return json.dumps(obj, indent=4, sort_keys=True) + "\n"


def description(load):
    return {"texture": load["texture"], "tile": load["tile"], "type": TYPES.get(load["type"], "Tile")}


def write(case):
    rdram = open(case["rdram"], "rb").read()
    out = case["out"]
    os.makedirs(out, exist_ok=True)
    base = os.path.join(out, "%016x.v5" % case["hash"])
    start, length = source_range(case["load"], case["tile"], case["width"], case["height"], len(rdram))
    if length:
        open(base + ".rice.rdram", "wb").write(rdram[start:start + length])
        open(base + ".rice.json", "w", newline="\n").write(text(description(case["load"])))
    if case["tlut"]:
        start, length = palette_range(case["palette"], len(rdram))
        if length:
            open(base + ".rice.palette.rdram", "wb").write(rdram[start:start + length])
            open(base + ".rice.palette.json", "w", newline="\n").write(text(description(case["palette"])))
    tile = {"height": case["height"], "tile": case["tile"], "tlut": TLUTS.get(case["tlut"], "None"),
            "width": case["width"]}
    open(base + ".tile.json", "w", newline="\n").write(text(tile))


def main():
    for case in json.load(open(sys.argv[1])):
        write(case)


if __name__ == "__main__":
    main()
