#!/usr/bin/env python3
"""Test images for the texture decoder, made and decoded by ImageMagick and laid into TMEM order.

For each texel format this writes into the output folder <name>.tmem (the 4,096 bytes of texture
memory holding the tile) and <name>.rgba (ImageMagick's own decode of the same image as 8-bit RGBA).
TMEM order: rows of `stride` bytes from `address`; on odd rows each 32-bit word trades places with
its neighbour; 32-bit RGBA keeps red and green in the lower half and blue and alpha at the same
offset in the upper half.
"""
import pathlib
import subprocess
import sys

TMEM_SIZE = 4096

# name: (width, height, TMEM address, row stride in bytes); the test uses the same table.
TILES = {
    "i4": (16, 4, 512, 8),
    "i8": (8, 4, 256, 8),
    "rgba16": (8, 4, 128, 16),
    "rgba32": (8, 4, 64, 16),
}


def magick(*args, given=None):
    return subprocess.run(["convert", *args], input=given, check=True, stdout=subprocess.PIPE).stdout


def tmem_index(address, stride, u):
    row_start = (u // stride) * stride
    if (u // stride) % 2:
        return address + row_start + (((u - row_start) // 4) ^ 1) * 4 + (u & 3)
    return address + u


def lay(tiles, address, stride):
    """Each (base, bytes) pair laid from TMEM offset base in row order."""
    tmem = bytearray(TMEM_SIZE)
    for base, data in tiles:
        for u, byte in enumerate(data):
            tmem[(base + tmem_index(address, stride, u)) % TMEM_SIZE] = byte
    return bytes(tmem)


def gray(name, depth):
    width, height, address, stride = TILES[name]
    size = f"{width}x{height}"
    raw = magick("-size", size, "-seed", "3", "xc:gray", "+noise", "Random", "-colorspace", "gray",
                 "-depth", str(depth), "gray:-")
    # Intensity formats carry the intensity in alpha too.
    decoded = magick("-size", size, "-depth", str(depth), "gray:-", "-alpha", "copy", "-depth", "8", "rgba:-",
                     given=raw)
    return lay([(0, raw)], address, stride), decoded


def color(name):
    width, height, address, stride = TILES[name]
    args = ["-size", f"{width}x{height}", "-seed", "5", "plasma:", "-alpha", "set", "-channel", "A"]
    if name == "rgba16":
        # One alpha bit, five bits per colour channel.
        args += ["-fx", "(i+j)%2", "+channel", "-depth", "5"]
    else:
        args += ["-fx", "rand()", "+channel"]
    decoded = magick(*args, "-depth", "8", "rgba:-")
    texels = [decoded[i:i + 4] for i in range(0, len(decoded), 4)]
    if name == "rgba16":
        words = bytearray()
        for r, g, b, a in texels:
            word = round(r * 31 / 255) << 11 | round(g * 31 / 255) << 6 | round(b * 31 / 255) << 1 | (a >= 128)
            words += word.to_bytes(2, "big")
        return lay([(0, words)], address, stride), decoded
    low = b"".join(t[0:2] for t in texels)
    high = b"".join(t[2:4] for t in texels)
    return lay([(0, low), (2048, high)], address, stride), decoded


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    made = {"i4": gray("i4", 4), "i8": gray("i8", 8), "rgba16": color("rgba16"), "rgba32": color("rgba32")}
    for name, (tmem, decoded) in made.items():
        (out / f"{name}.tmem").write_bytes(tmem)
        (out / f"{name}.rgba").write_bytes(decoded)


if __name__ == "__main__":
    main()
