#!/usr/bin/python3
"""Prints the golden table of the transform interpolation tests: seeded random pairs of
rotation + scale + translation matrices (one step of a moving object: a turn of at most 20 degrees),
positive and mirrored on one axis, with the rotation scipy finds for each and the blend scipy's
Slerp gives at three weights. Matrices are row-major and used with row vectors (translation in
row 3), as the renderer keeps them.

    transform_goldens.py            print the table
    transform_goldens.py --check F  fail unless file F holds the table as printed
"""
import sys

import numpy as np
from scipy.spatial.transform import Rotation, Slerp

WEIGHTS = (0.25, 0.5, 0.75)


def row_matrix(scale, rotation, translation):
    m = np.identity(4)
    # Row vectors: scale first, then rotate (the transpose of scipy's column-vector matrix).
    m[:3, :3] = np.diag(scale) @ rotation.as_matrix().T
    m[3, :3] = translation
    return m


def canonical_quaternion(m):
    """The rotation of the normalised rows, negated first when they form a left-handed basis."""
    rows = m[:3, :3] / np.linalg.norm(m[:3, :3], axis=1)[:, None]
    if np.linalg.det(rows) < 0:
        rows = -rows
    return Rotation.from_matrix(rows.T).as_quat()


def cases():
    rng = np.random.default_rng(20261215)
    for index in range(12):
        mirrored = index >= 6
        start = Rotation.random(random_state=rng)
        axis = rng.normal(size=3)
        axis /= np.linalg.norm(axis)
        step = Rotation.from_rotvec(axis * np.radians(rng.uniform(1.0, 20.0)))
        end = step * start
        s0 = rng.uniform(0.5, 2.0, size=3)
        s1 = s0 * rng.uniform(0.8, 1.25, size=3)
        if mirrored:
            flipped = index % 3
            s0[flipped] = -s0[flipped]
            s1[flipped] = -s1[flipped]
        t0 = rng.uniform(-100.0, 100.0, size=3)
        t1 = t0 + rng.uniform(-4.0, 4.0, size=3)
        previous = row_matrix(s0, start, t0)
        current = row_matrix(s1, end, t1)
        slerp = Slerp([0.0, 1.0], Rotation.concatenate([start, end]))
        blends = [row_matrix(s0 + (s1 - s0) * w, slerp([w])[0], t0 + (t1 - t0) * w) for w in WEIGHTS]
        yield previous, current, canonical_quaternion(previous), canonical_quaternion(current), blends


def literal(value):
    text = f"{value:.9g}"
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def numbers(values):
    return ", ".join(literal(v) for v in np.ravel(values))


def table():
    lines = ["// Printed by tools/transform_goldens.py; do not edit.",
             f"constexpr float goldenWeights[{len(WEIGHTS)}] = {{{numbers(WEIGHTS)}}};",
             "constexpr TransformGolden transformGoldens[] = {"]
    for previous, current, q0, q1, blends in cases():
        lines.append("    {")
        lines.append(f"        {{{numbers(previous)}}},")
        lines.append(f"        {{{numbers(current)}}},")
        lines.append(f"        {{{numbers(q0)}}},")
        lines.append(f"        {{{numbers(q1)}}},")
        lines.append("        {" + ", ".join(f"{{{numbers(b)}}}" for b in blends) + "},")
        lines.append("    },")
    lines.append("};")
    return "\n".join(lines) + "\n"


def main():
    text = table()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="utf-8") as f:
            if f.read() != text:
                print(f"{sys.argv[2]} is not what {sys.argv[0]} prints; regenerate it", file=sys.stderr)
                return 1
        return 0
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
