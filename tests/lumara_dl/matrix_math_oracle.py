#!/usr/bin/env python3
"""Recomputes with numpy what matrix_math_dump printed for seeded random matrices: inverses, products,
determinants, clip positions of vertices (row vectors: p x A x B), and the translation, scale and
mirroring of affine decompositions, and checks the composed matrix against the original."""
import subprocess
import sys

import numpy as np


def main(dump, seeds):
    failures = 0
    for seed in seeds:
        output = subprocess.run([dump, str(seed), "20"], check=True, capture_output=True, text=True).stdout
        record = {}
        for line in output.splitlines():
            name, *values = line.split()
            record[name] = np.array([float(v) for v in values], dtype=np.float64)
            if name != "composed":
                continue
            a = record["a"].reshape(4, 4)
            b = record["b"].reshape(4, 4)
            affine = record["affine"].reshape(4, 4)
            rows = affine[:3, :3]
            scale = np.linalg.norm(rows, axis=1)
            mirrored = np.linalg.det(rows) < 0
            checks = [
                ("inverse", np.linalg.inv(a).ravel(), 1e-4),
                ("product", (a @ b).ravel(), 1e-4),
                ("determinant", np.array([np.linalg.det(a)]), 1e-3 * abs(np.linalg.det(a))),
                ("clip", record["vertex"] @ a @ b, 1e-2),
                ("translation", affine[3, :3], 1e-6),
                ("negative", np.array([1.0 if mirrored else 0.0]), 0),
                ("composed", affine.ravel(), 1e-4),
            ]
            for key, expected, tolerance in checks:
                if not np.allclose(record[key], expected, rtol=1e-5, atol=tolerance):
                    print(f"seed {seed} {key}: got {record[key]} expected {expected}")
                    failures += 1
            # Gram-Schmidt keeps the first row's length; a mirrored matrix reports the scale negated.
            if not np.isclose(abs(record["scale"][0]), scale[0], rtol=1e-5):
                print(f"seed {seed} scale: got {record['scale']} first row length {scale[0]}")
                failures += 1
            if not np.isclose(abs(np.prod(record["scale"])), abs(np.linalg.det(rows)), rtol=1e-4):
                print(f"seed {seed} scale product: got {record['scale']} determinant {np.linalg.det(rows)}")
                failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], [int(s) for s in sys.argv[2:]]))
