#!/usr/bin/env python3
"""For every line of 16 numbers (a projection matrix, row by row, vectors as rows multiplied from the
left), prints the eye position that numpy's solver finds for clip x = y = w = 0, as three numbers."""
import sys

import numpy


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            m = numpy.array([float(v) for v in line.split()]).reshape(4, 4)
            columns = m[:, [0, 1, 3]]
            # (p, 1) . column = 0 for each of the three columns.
            position = numpy.linalg.solve(columns[:3, :].T, -columns[3, :])
            print("%.9g %.9g %.9g" % tuple(position))


if __name__ == "__main__":
    main()
