#!/usr/bin/env python3
"""Framebuffer images for the guest-memory round trips, packed with struct apart from the renderer.

Writes into the output folder, for an 8x4 framebuffer each:
- color16.rdram, color32.rdram, depth16.rdram: the image as guest memory holds it: the console's
  big-endian pixels ('>H' or '>I') in 32-bit words that are stored in host (little-endian) order;
- color16.rgba8: the 16-bit image decoded, each 5-bit channel widened as (c << 3) | (c >> 2) and the
  alpha bit as 0 or 255, RGBA per pixel;
- color16_tile_ia8.rgba8: pixels [2, 6) x [1, 3) of the 16-bit image read as 8-bit intensity-alpha
  texels, two per pixel (its high byte first), each 4-bit half widened as v * 17, RGBA per texel.
- palette.tmem: 4,096 bytes of texture memory whose palette half holds 256 big-endian 16-bit entries,
  8 bytes apart from byte 2,048 (the other bytes 0xEE);
- color16_tile_ci8_rgba16.rgba8, color16_tile_ci8_ia16.rgba8: the same tile read as 8-bit colour
  indices, each byte the index of its palette entry, decoded as 5-5-5-1 or as intensity-alpha;
- color16_tile_ci4_p5_rgba16.rgba8: the same tile read as 4-bit indices into palette 5 (entries
  80-95), four texels per pixel, decoded as 5-5-5-1.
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

    entries = [(i * 0x9E37 + 0x1234) & 0xFFFF for i in range(256)]
    tmem = bytearray([0xEE] * 4096)
    for i, entry in enumerate(entries):
        tmem[2048 + i * 8 : 2048 + i * 8 + 2] = struct.pack(">H", entry)
    (out / "palette.tmem").write_bytes(bytes(tmem))
    decoders = {
        "rgba16": lambda e: bytes([widen(e >> 11 & 31), widen(e >> 6 & 31), widen(e >> 1 & 31), 255 if e & 1 else 0]),
        "ia16": lambda e: bytes([e >> 8, e >> 8, e >> 8, e & 0xFF]),
    }
    for name, decode in decoders.items():
        ci8 = bytearray()
        for y in range(1, 3):
            for x in range(2, 6):
                for byte in struct.pack(">H", color16[y * WIDTH + x]):
                    ci8 += decode(entries[byte])
        (out / f"color16_tile_ci8_{name}.rgba8").write_bytes(bytes(ci8))
    ci4 = bytearray()
    for y in range(1, 3):
        for x in range(2, 6):
            for byte in struct.pack(">H", color16[y * WIDTH + x]):
                for nibble in (byte >> 4, byte & 15):
                    ci4 += decoders["rgba16"](entries[5 << 4 | nibble])
    (out / "color16_tile_ci4_p5_rgba16.rgba8").write_bytes(bytes(ci4))

    color32 = [(0x0A0B0C0D + x * 0x01020304 + y * 0x10203040) & 0xFFFFFFFF for x, y in pixels]
    (out / "color32.rdram").write_bytes(guest_memory(struct.pack(f">{len(color32)}I", *color32)))

    # Exponent (3 bits), mantissa (11 bits) and the two depth-delta bits left at 0.
    depth = [((i % 8) << 13) | (((i * 73 + 5) & 0x7FF) << 2) for i in range(len(pixels))]
    (out / "depth16.rdram").write_bytes(guest_memory(struct.pack(f">{len(depth)}H", *depth)))


if __name__ == "__main__":
    main()
