#!/usr/bin/env python3
"""Low-mip cache files for the loader, from ImageMagick's mip chains.

Writes into the output folder:
- three.lomc: "a.png", RGBA8 16x8 with five mips (each level resized by ImageMagick); "b.dds", BC1
  16x16 with five mips (the blocks of ImageMagick's DXT1 DDS file with mips); "dir\\c.png", RGBA8 4x4
  with three mips, version 3. Beside it, per record and mip, the bytes a readback of that mip gives
  (rows packed): a.mipN, b.mipN, c.mipN.
- bad.lomc: a good first record ("first.png") and a second whose magic is "LOMX".
Pitches are multiples of 256 bytes, mip data starts at 512-byte file offsets.
"""
import pathlib
import struct
import subprocess
import sys

RGBA8 = 28  # DXGI numbers
BC1 = 71


def magick(*args, given=None):
    return subprocess.run(["convert", *args], input=given, check=True, stdout=subprocess.PIPE).stdout


def pattern(width, height):
    return bytes(v for y in range(height) for x in range(width)
                 for v in (x * 16 & 255, y * 32 & 255, (x * y * 7) & 255, 255 - x * 8))


def rgba_chain(width, height, count):
    """[(rows, row_bytes)] of each level, ImageMagick's resize of the pattern."""
    base = pattern(width, height)
    chain = []
    for level in range(count):
        w, h = max(1, width >> level), max(1, height >> level)
        data = magick("-size", f"{width}x{height}", "-depth", "8", "rgba:-", "-resize", f"{w}x{h}!",
                      "-depth", "8", "rgba:-", given=base)
        chain.append((data, w * 4))
    return chain


def bc1_chain(folder, width, height, count):
    """[(rows, row_bytes)] of each level of ImageMagick's DXT1 file, block rows packed."""
    path = folder / "b.dds"
    magick("-size", f"{width}x{height}", "-depth", "8", "rgba:-", "-define", "dds:compression=dxt1",
           "-define", f"dds:mipmaps={count - 1}", str(path), given=pattern(width, height))
    data = path.read_bytes()
    assert data[84:88] == b"DXT1"
    offset = 128
    chain = []
    for level in range(count):
        bw, bh = max(1, (max(1, width >> level) + 3) // 4), max(1, (max(1, height >> level) + 3) // 4)
        size = bw * bh * 8
        chain.append((data[offset:offset + size], bw * 8))
        offset += size
    return chain


def record(out, path, width, height, fmt, chain, version=0, magic=b"LOMC"):
    """Appends one record to the bytearray `out` (which starts at file offset 0)."""
    pitches = [(row_bytes + 255) // 256 * 256 for _, row_bytes in chain]
    mips = []
    for (data, row_bytes), pitch in zip(chain, pitches):
        rows = [data[i:i + row_bytes] for i in range(0, len(data), row_bytes)]
        mips.append(b"".join(r.ljust(pitch, b"\0") for r in rows))
    name = path.encode()
    out += magic + struct.pack("<6I", version, width, height, fmt, len(chain), len(name))
    out += struct.pack(f"<{len(chain)}I", *[len(m) for m in mips])
    out += struct.pack(f"<{len(chain)}I", *pitches)
    out += name
    for mip in mips:
        out += b"\0" * (-len(out) % 512)
        out += mip


def main():
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    a = rgba_chain(16, 8, 5)
    b = bc1_chain(folder, 16, 16, 5)
    c = rgba_chain(4, 4, 3)
    three = bytearray()
    record(three, "a.png", 16, 8, RGBA8, a)
    record(three, "b.dds", 16, 16, BC1, b)
    record(three, "dir\\c.png", 4, 4, RGBA8, c, version=3)
    (folder / "three.lomc").write_bytes(three)
    for stem, chain in (("a", a), ("b", b), ("c", c)):
        for level, (data, _) in enumerate(chain):
            (folder / f"{stem}.mip{level}").write_bytes(data)
    bad = bytearray()
    record(bad, "first.png", 4, 4, RGBA8, c)
    record(bad, "second.png", 4, 4, RGBA8, c, magic=b"LOMX")
    (folder / "bad.lomc").write_bytes(bad)


if __name__ == "__main__":
    main()
