#!/usr/bin/env python3
"""Images for the texture loaders, written and decoded by ImageMagick.

Writes into the output folder, from a 16x8 RGBA pattern (and a 6x6 one for block alignment):
pattern.png and pixel.png (1x1) with pattern.rgba, ImageMagick's decode of the PNG; none.dds
(uncompressed, three extra mips) with none.rgba, its decode of level 0; dxt1.dds (6x6, one mip) and
dxt5.dds (16x8, two extra mips) with dxt1.rgba and dxt5.rgba, its decodes of level 0.
"""
import pathlib
import subprocess
import sys


def pattern(width, height):
    data = bytearray()
    for y in range(height):
        for x in range(width):
            data += bytes([x * 16 & 255, y * 32 & 255, (x * y * 7) & 255, 255 - x * 8])
    return bytes(data)


def magick(*args, given=None):
    return subprocess.run(["convert", *args], input=given, check=True, stdout=subprocess.PIPE).stdout


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    raw16x8 = ["-size", "16x8", "-depth", "8", "rgba:-"]
    raw6x6 = ["-size", "6x6", "-depth", "8", "rgba:-"]
    big = pattern(16, 8)
    small = pattern(6, 6)
    magick(*raw16x8, "PNG32:" + str(out / "pattern.png"), given=big)
    magick("-size", "1x1", "-depth", "8", "rgba:-", "PNG32:" + str(out / "pixel.png"), given=big[:4])
    magick(*raw16x8, "-define", "dds:compression=none", "-define", "dds:mipmaps=3", str(out / "none.dds"), given=big)
    magick(*raw6x6, "-define", "dds:compression=dxt1", "-define", "dds:mipmaps=0", str(out / "dxt1.dds"), given=small)
    magick(*raw16x8, "-define", "dds:compression=dxt5", "-define", "dds:mipmaps=2", str(out / "dxt5.dds"), given=big)
    for name in ["pattern.png", "none.dds", "dxt1.dds", "dxt5.dds"]:
        stem = name.split(".")[0]
        (out / (stem + ".rgba")).write_bytes(magick(str(out / name), "-depth", "8", "rgba:-"))


if __name__ == "__main__":
    main()
