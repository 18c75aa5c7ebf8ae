#!/usr/bin/env python3
"""Writes zip archives for tests, with what common zip tools do not offer: Zstandard entries
(method 93, compressed by the `zstd` command), forced Zip64 records, data descriptors and a
sparse gap before the first entry (so that offsets pass 4 GiB without writing 4 GiB).

Usage: zip_fixture.py OUT [--zip64] [--descriptor] [--gap BYTES] METHOD:NAME=FILE ...
METHOD is stored, deflate or zstd; NAME is the entry name, FILE the bytes to store.
"""

import argparse
import struct
import subprocess
import sys
import zlib

METHODS = {"stored": 0, "deflate": 8, "zstd": 93}
LOCAL_SIG = 0x04034B50
CENTRAL_SIG = 0x02014B50
DESCRIPTOR_SIG = 0x08074B50
END_SIG = 0x06054B50
END64_SIG = 0x06064B50
LOCATOR64_SIG = 0x07064B50
U32_MAX = 0xFFFFFFFF
DOS_TIME, DOS_DATE = 0x6000, 0x5A21  # 2025-01-01 12:00


def compress(method, data):
    if method == 0:
        return data
    if method == 8:
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        return packer.compress(data) + packer.flush()
    # The zstd command reads the bytes from standard input; an argument vector, no shell.
    return subprocess.run(["zstd", "-q", "-19", "-c", "-"], input=data, check=True,
                          stdout=subprocess.PIPE).stdout


def version_needed(method, zip64):
    if method == 93:
        return 63
    return 45 if zip64 else 20


def zip64_extra(values):
    body = b"".join(struct.pack("<Q", v) for v in values)
    return struct.pack("<HH", 1, len(body)) + body


def write(out, entries, force_zip64, descriptor, gap):
    out.seek(gap)  # a hole: the file system keeps it sparse
    central = []
    for method, name, data in entries:
        packed = compress(method, data)
        crc = zlib.crc32(data)
        offset = out.tell()
        zip64 = force_zip64 or max(len(data), len(packed), offset) >= U32_MAX
        flags = 0x08 if descriptor else 0
        if name.encode("ascii", "replace") != name.encode("utf-8"):
            flags |= 0x800
        raw_name = name.encode("utf-8")
        local_crc, local_sizes = (0, (0, 0)) if descriptor else (crc, (len(packed), len(data)))
        extra = b""
        if zip64:
            extra = zip64_extra([local_sizes[1], local_sizes[0]])
            local_sizes = (U32_MAX, U32_MAX)
        out.write(struct.pack("<IHHHHHIIIHH", LOCAL_SIG, version_needed(method, zip64), flags, method,
                              DOS_TIME, DOS_DATE, local_crc, local_sizes[0], local_sizes[1],
                              len(raw_name), len(extra)))
        out.write(raw_name + extra + packed)
        if descriptor:
            size_form = "<QQ" if zip64 else "<II"
            out.write(struct.pack("<II", DESCRIPTOR_SIG, crc) + struct.pack(size_form, len(packed), len(data)))
        central.append((method, flags, crc, len(packed), len(data), offset, raw_name, zip64))

    directory_offset = out.tell()
    for method, flags, crc, packed_size, size, offset, raw_name, zip64 in central:
        extra = b""
        if zip64:
            extra = zip64_extra([size, packed_size, offset])
            packed_size = size = offset = U32_MAX
        out.write(struct.pack("<IHHHHHHIIIHHHHHII", CENTRAL_SIG, 0x031E, version_needed(method, zip64),
                              flags, method, DOS_TIME, DOS_DATE, crc, packed_size, size, len(raw_name),
                              len(extra), 0, 0, 0, 0o100644 << 16, offset))
        out.write(raw_name + extra)
    directory_size = out.tell() - directory_offset

    count = len(central)
    needs_zip64 = force_zip64 or directory_offset >= U32_MAX or count >= 0xFFFF
    if needs_zip64:
        end64_offset = out.tell()
        out.write(struct.pack("<IQHHIIQQQQ", END64_SIG, 44, 0x031E, 45, 0, 0, count, count, directory_size,
                              directory_offset))
        out.write(struct.pack("<IIQI", LOCATOR64_SIG, 0, end64_offset, 1))
        count16, directory_offset = 0xFFFF, U32_MAX
    else:
        count16 = count
    out.write(struct.pack("<IHHHHIIH", END_SIG, 0, 0, count16, count16, directory_size, directory_offset, 0))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--zip64", action="store_true", help="write Zip64 records for every entry")
    parser.add_argument("--descriptor", action="store_true", help="sizes and CRC in data descriptors")
    parser.add_argument("--gap", type=int, default=0, help="bytes of hole before the first entry")
    parser.add_argument("entries", nargs="+", metavar="METHOD:NAME=FILE")
    args = parser.parse_args()
    entries = []
    for text in args.entries:
        method, _, rest = text.partition(":")
        name, _, path = rest.partition("=")
        if method not in METHODS or not name or not path:
            parser.error(f"bad entry {text!r}")
        with open(path, "rb") as source:
            entries.append((METHODS[method], name, source.read()))
    with open(args.out, "wb") as out:
        write(out, entries, args.zip64, args.descriptor, args.gap)
    return 0


if __name__ == "__main__":
    sys.exit(main())
