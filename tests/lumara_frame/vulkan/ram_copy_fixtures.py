#!/usr/bin/env python3
"""Framebuffer images for the guest-memory round trips, packed with struct apart from the renderer.

Writes into the output folder, for an 8x4 framebuffer each:
- color16.rdram, color32.rdram, depth16.rdram: the image as guest memory holds it: the console's
  big-endian pixels ('>H' or '>I') in 32-bit words that are stored in host (little-endian) order;
- color16.rgba8: the 16-bit image decoded, each 5-bit channel widened as (c << 3) | (c >> 2) and the
  alpha bit as 0 or 255, RGBA per pixel;
- color16_tile_ia8.rgba8: pixels [2, 6) x [1, 3) of the 16-bit image read as 8-bit intensity-alpha
  texels, two per pixel (its high byte first), each 4-bit half widened as v * 17, RGBA per texel.
"""
import pathlib
import struct
import sys

WIDTH, HEIGHT = 8, 4


def guest_memory(console):
    """Each big-endian 32-bit word of the console's bytes stored in host order."""
    words = struct.unpack(f">{len(console) // 4}I", console)
    return struct.pack(f"<{len(words)}I", *words)


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    pixels = [(x, y) for y in range(HEIGHT) for x in range(WIDTH)]

    color16 = [(0x8421 + x * 0x1357 + y * 0x0F0F) & 0xFFFF for x, y in pixels]
    (out / "color16.rdram").write_bytes(guest_memory(struct.pack(f">{len(color16)}H", *color16)))
    widen = lambda c: (c << 3) | (c >> 2)
    rgba = bytearray()
    for p in color16:
        rgba += bytes([widen(p >> 11 & 31), widen(p >> 6 & 31), widen(p >> 1 & 31), 255 if p & 1 else 0])
    (out / "color16.rgba8").write_bytes(bytes(rgba))
    ia8 = bytearray()
    for y in range(1, 3):
        for x in range(2, 6):
            for byte in struct.pack(">H", color16[y * WIDTH + x]):
                i, a = byte >> 4, byte & 15
                ia8 += bytes([i * 17, i * 17, i * 17, a * 17])
    (out / "color16_tile_ia8.rgba8").write_bytes(bytes(ia8))

    color32 = [(0x0A0B0C0D + x * 0x01020304 + y * 0x10203040) & 0xFFFFFFFF for x, y in pixels]
    (out / "color32.rdram").write_bytes(guest_memory(struct.pack(f">{len(color32)}I", *color32)))

    # Exponent (3 bits), mantissa (11 bits) and the two depth-delta bits left at 0.
    depth = [((i % 8) << 13) | (((i * 73 + 5) & 0x7FF) << 2) for i in range(len(pixels))]
    (out / "depth16.rdram").write_bytes(guest_memory(struct.pack(f">{len(depth)}H", *depth)))


if __name__ == "__main__":
    main()
