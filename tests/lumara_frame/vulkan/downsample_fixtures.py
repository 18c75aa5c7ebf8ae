#!/usr/bin/env python3
"""Mean pooling by numpy, the reference for downsampling a render target.

Writes into the output folder source.rgba8 (a 640x480 RGBA image of 8-bit channels, rows from the top)
and pooled_3.f32 (its 3x3 mean pooling, 213x160 RGBA floats in 0..1, the blocks from the top-left
corner; the last column of the source belongs to no block).
"""
import pathlib
import sys

import numpy as np

WIDTH, HEIGHT, SCALE = 640, 480, 3


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    image = np.random.default_rng(11).integers(0, 256, (HEIGHT, WIDTH, 4), dtype=np.uint8)
    (out / "source.rgba8").write_bytes(image.tobytes())
    out_w, out_h = WIDTH // SCALE, HEIGHT // SCALE
    window = image[:out_h * SCALE, :out_w * SCALE].astype(np.float64) / 255.0
    pooled = window.reshape(out_h, SCALE, out_w, SCALE, 4).mean(axis=(1, 3))
    (out / f"pooled_{SCALE}.f32").write_bytes(pooled.astype("<f4").tobytes())


if __name__ == "__main__":
    main()
