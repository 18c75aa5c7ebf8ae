#!/usr/bin/env python3
"""Writes the digests of the built demo ROMs into the edition data file.

The demo ROMs are built from source (target demo_roms); their SHA-1, MD5 and XXH3-64
identify the editions. Run this after changing the demo's sources, then rebuild:

    cmake --build build --target demo_roms && python3 tools/update_demo_digests.py build
"""
import hashlib
import os
import subprocess
import sys


def xxh3(path):
    out = subprocess.run(["xxhsum", "-H3", path], check=True, capture_output=True, text=True).stdout
    # "XXH3 (<path>) = <hex>" on Debian 12's xxhsum 0.8.1.
    return out.split()[-1].lower()


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    table = os.path.join(source, "resources", "editions", "editions.tsv")
    lines = open(table, encoding="utf-8").read().split("\n")
    header = None
    for i, line in enumerate(lines):
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if header is None:
            header = fields
            continue
        row = dict(zip(header, fields))
        rom = os.path.join(build, "demo", row["short_id"] + ".z64")
        data = open(rom, "rb").read()
        row["sha1"] = hashlib.sha1(data).hexdigest()
        row["md5"] = hashlib.md5(data).hexdigest()
        row["rom_xxh3"] = xxh3(rom)
        lines[i] = "\t".join(row[name] for name in header)
    tmp = table + ".tmp"
    with open(tmp, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))
    os.replace(tmp, table)


if __name__ == "__main__":
    main()
