#!/usr/bin/env python3
"""For every line of 48 numbers (a combined matrix M, then the view V and the projection P that the host
split it into, each row by row, vectors as rows multiplied from the left), prints how far V.P is from M
(the largest element difference over the largest element of M) and the eye position of M (the point
whose clip x, y and w are zero) as numpy's solver finds it."""
import sys

import numpy


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            values = numpy.array([float(v) for v in line.split()])
            m, v, p = (values[16 * k:16 * k + 16].reshape(4, 4) for k in range(3))
            error = numpy.max(numpy.abs(v @ p - m)) / numpy.max(numpy.abs(m))
            columns = m[:, [0, 1, 3]]
            eye = numpy.linalg.solve(columns[:3, :].T, -columns[3, :])
            print("%.9g %.9g %.9g %.9g" % (error, eye[0], eye[1], eye[2]))


if __name__ == "__main__":
    main()
