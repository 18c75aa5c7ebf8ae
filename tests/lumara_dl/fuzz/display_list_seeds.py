#!/usr/bin/env python3
"""Seed lists for the display-list fuzzer: its input is one byte choosing the microcode (0 F3DEX2,
1 F3DEX, 2 S2DEX2), then commands as guest memory holds them (two host-order words each) at RDRAM
0x40000. The lists are the shapes that once crashed or exhausted the renderer, and a plain triangle.

usage: display_list_seeds.py FOLDER
"""
import pathlib
import struct
import sys

LIST = 0x40000


def seed(folder, name, microcode, commands):
    data = bytes([microcode]) + b"".join(struct.pack("<II", w0, w1) for w0, w1 in commands)
    (folder / name).write_bytes(data)


def main():
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    setcimg = (0xFF10013F, 0x1000)
    seed(folder, "textured_frame_start", 0,
         [setcimg, (0xFCFFFF00, 0x0005793C), (0xD7000002, 0x0006FFFF), (0xE4280078, 0), (0xE1000000, 0),
          (0xF1000000, 0x04000400), (0xE9000000, 0), (0xDF000000, 0)])
    seed(folder, "branch_over_geometry", 0,
         [setcimg, (0x01008010, LIST + 0x100), (0x06000204, 0x00000406), (0xDE010000, LIST + 8)])
    seed(folder, "older_triangle", 1,
         [setcimg, (0x04700080, LIST + 0x100), (0xBF000000, 0x00000A14), (0xE9000000, 0), (0xB8000000, 0)])
    seed(folder, "sprite_frame", 2, [setcimg, (0xE9000000, 0), (0xDF000000, 0)])
    seed(folder, "branch_over_full_sync", 0,
         [setcimg, (0xE4280078, 0), (0xE7000000, 0), (0xF2000000, 0x04000400), (0xE9000000, 0),
          (0xDE010000, LIST + 8)])


if __name__ == "__main__":
    main()
