#!/usr/bin/env python3
"""Mean pooling by numpy, the reference for the box filter.

Writes into the output folder input.f32 (an 8x6 RGBA float image, rows from the top) and, for each
(scale, misalignment) of CASES, the pooled image as box_<sx>x<sy>_<mx>_<my>.f32: each output texel the
mean of the scale block at its position shifted by the misalignment, the image's edge texels repeated
past its border.
"""
import pathlib
import sys

import numpy as np

WIDTH, HEIGHT = 8, 6
# (scale x, scale y, misalignment x, misalignment y); the test uses the same table.
CASES = [(2, 2, 0, 0), (2, 3, 1, 1), (3, 2, -1, 0), (1, 1, 0, 0)]


def pooled(image, sx, sy, mx, my):
    out_w, out_h = WIDTH // sx, HEIGHT // sy
    pad = max(abs(mx), abs(my)) + max(sx, sy)
    padded = np.pad(image, ((pad, pad), (pad, pad), (0, 0)), mode="edge")
    window = padded[pad + my:pad + my + out_h * sy, pad + mx:pad + mx + out_w * sx]
    return window.reshape(out_h, sy, out_w, sx, 4).mean(axis=(1, 3), dtype=np.float64).astype(np.float32)


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    image = np.random.default_rng(7).random((HEIGHT, WIDTH, 4), dtype=np.float32)
    (out / "input.f32").write_bytes(image.astype("<f4").tobytes())
    for sx, sy, mx, my in CASES:
        (out / f"box_{sx}x{sy}_{mx}_{my}.f32").write_bytes(pooled(image, sx, sy, mx, my).astype("<f4").tobytes())


if __name__ == "__main__":
    main()
