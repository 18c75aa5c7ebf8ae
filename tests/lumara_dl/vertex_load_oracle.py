#!/usr/bin/env python3
"""Recomputes with numpy what vertex_load_dump printed: for each vertex loaded under a modelview, a
perspective projection and a viewport, its clip position (row vector (x, y, z, 1) x modelview x
projection), its screen position (clip divided by w, y flipped, through the viewport's scale and
translation, which the console's viewport record holds in quarter pixels for x and y and in units of
1/1024 for z) and its texture coordinates (s10.5 times the 0.16 scales)."""
import subprocess
import sys

import numpy as np


def check(seed, key, got, expected, failures):
    if not np.allclose(got, expected, rtol=1e-4, atol=1e-3):
        print(f"seed {seed} {key}: got {got} expected {expected}")
        failures.append(key)


def main(dump, seeds):
    failures = []
    records = 0
    for seed in seeds:
        output = subprocess.run([dump, str(seed), "25"], check=True, capture_output=True, text=True).stdout
        record = {}
        for line in output.splitlines():
            name, *values = line.split()
            record[name] = np.array([float(v) for v in values], dtype=np.float64)
            if name != "texcoord":
                continue
            records += 1
            combined = record["modelview"].reshape(4, 4) @ record["projection"].reshape(4, 4)
            x, y, z, s, t = record["vertex"]
            clip = np.array([x, y, z, 1.0]) @ combined
            viewport = record["viewport"]
            scale = viewport[:3] / np.array([4.0, 4.0, 1024.0])
            translate = viewport[3:] / np.array([4.0, 4.0, 1024.0])
            ndc = clip[:3] / clip[3] * np.array([1.0, -1.0, 1.0])
            check(seed, "clip", record["clip"], clip, failures)
            check(seed, "screen", record["screen"], ndc * scale + translate, failures)
            check(seed, "texcoord", record["texcoord"], np.array([s, t]) * record["scales"] / 2.0**21, failures)
    if records == 0:
        print("no vertices were dumped")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], [int(s) for s in sys.argv[2:]]))
