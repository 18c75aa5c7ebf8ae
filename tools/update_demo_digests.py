#!/usr/bin/env python3
"""Writes the digests of the built demo ROMs into the edition data file, the digests
of their code blobs into each class's blob.txt, and the digests of the demo's microcode
segments into their rows of the microcode signature file.

The demo ROMs are built from source (target demo_roms); their SHA-1, MD5 and XXH3-64
identify the editions. A code blob is the ROM's bytes before the main image followed by
the main image as the linker wrote it (the packing is lossless). A microcode segment
(<build>/demo/ucode, console byte order) is hashed as the host holds guest memory: each
group of four bytes reversed. Run this after changing
the demo's sources, then rebuild:

    cmake --build build --target demo_roms && python3 tools/update_demo_digests.py build
"""
import hashlib
import os
import subprocess
import sys
import tempfile


def xxh3(path):
    out = subprocess.run(["xxhsum", "-H3", path], check=True, capture_output=True, text=True).stdout
    # "XXH3 (<path>) = <hex>" on Debian 12's xxhsum 0.8.1.
    return out.split()[-1].lower()


def blob_xxh3(rom_data, main_image_path, main_rom, main_size):
    main_image = open(main_image_path, "rb").read()
    if len(main_image) > main_size:
        sys.exit(f"{main_image_path} is larger than the main image size 0x{main_size:X}")
    blob = rom_data[:main_rom] + main_image + bytes(main_size - len(main_image))
    with tempfile.NamedTemporaryFile(suffix=".bin") as f:
        f.write(blob)
        f.flush()
        return xxh3(f.name)


# The demo's microcode segments: file in <build>/demo/ucode, segment, size, the build it
# is listed as.
UCODE_SEGMENTS = [
    ("f3dex2.text.bin", "text", 0x1390, "F3DEX2.fifo 2.08"),
    ("f3dex2.data.bin", "data", 0x420, "F3DEX2.fifo 2.08"),
    ("f3dex.text.bin", "text", 0x1430, "F3DEX 1.23"),
    ("f3dex.data.bin", "data", 0x800, "F3DEX 1.23"),
    ("s2dex2.text.bin", "text", 0x1790, "S2DEX2.fifo 2.08"),
    ("s2dex2.data.bin", "data", 0x390, "S2DEX2.fifo 2.08"),
]


def segment_xxh3(path, size):
    data = open(path, "rb").read()
    if len(data) != size:
        sys.exit(f"{path} holds {len(data)} bytes, the segment has 0x{size:X}")
    swapped = b"".join(data[i:i + 4][::-1] for i in range(0, size, 4))
    with tempfile.NamedTemporaryFile(suffix=".bin") as f:
        f.write(swapped)
        f.flush()
        return xxh3(f.name)


def write_signature_rows(source, build):
    """Replaces the demo's rows (same segment and size, the one build name) or appends them."""
    path = os.path.join(source, "resources", "gbi", "signatures.tsv")
    lines = open(path, encoding="utf-8").read().split("\n")
    for file, segment, size, name in UCODE_SEGMENTS:
        row = f"{segment}\t0x{size:X}\t{segment_xxh3(os.path.join(build, 'demo', 'ucode', file), size)}\t{name}"
        for i, line in enumerate(lines):
            fields = line.split("\t")
            if len(fields) == 4 and fields[0] == segment and fields[3] == name and int(fields[1], 0) == size:
                lines[i] = row
                break
        else:
            if lines and lines[-1] == "":
                lines.insert(len(lines) - 1, row)
            else:
                lines.append(row)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))
    os.replace(tmp, path)


def write_blob_files(source, blobs):
    for code_class, entries in blobs.items():
        path = os.path.join(source, "resources", "classes", code_class, "blob.txt")
        tmp = path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as out:
            out.write("".join(f"xxh3.{short_id}={digest}\n" for short_id, digest in entries))
        os.replace(tmp, path)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    table = os.path.join(source, "resources", "editions", "editions.tsv")
    lines = open(table, encoding="utf-8").read().split("\n")
    header = None
    blobs = {}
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
        main_image = os.path.join(build, "demo", f"demo-{row['code_class']}.main.bin")
        blobs.setdefault(row["code_class"], []).append(
            (row["short_id"], blob_xxh3(data, main_image, int(row["main_rom"], 0), int(row["main_size"], 0))))
        lines[i] = "\t".join(row.get(name, "") for name in header)
    tmp = table + ".tmp"
    with open(tmp, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))
    os.replace(tmp, table)
    write_blob_files(source, blobs)
    write_signature_rows(source, build)


if __name__ == "__main__":
    main()
