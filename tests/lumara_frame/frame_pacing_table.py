#!/usr/bin/env python3
"""Prints the expected frames and weights of consecutive workloads for frame_pacing_test.cpp, computed
exactly with fractions: every workload adds the target rate in ticks, every frame consumes the game
rate, and a frame's weights are where its step starts and ends within the last target-rate window."""
import sys
from fractions import Fraction


def clamp(value):
    return min(max(value, Fraction(0)), Fraction(1))


def series(target, rate, workloads):
    accumulated = consumed = 0
    result = []
    for _ in range(workloads):
        accumulated += target
        frames = (accumulated - consumed) // rate
        weights = []
        for _ in range(frames):
            start = Fraction(consumed + target - accumulated, target)
            weights.append((clamp(start), clamp(start + Fraction(rate, target))))
            consumed += rate
        result.append(weights)
    return result


def table_lines():
    for target, rate in ((60, 30), (144, 30), (60, 20), (120, 50)):
        for index, weights in enumerate(series(target, rate, 3)):
            pairs = ", ".join("{%.9f, %.9f}" % (float(p), float(c)) for p, c in weights)
            yield "{%d, %d, %d, {%s}}," % (target, rate, index, pairs)


if __name__ == "__main__":
    # With a file argument: checks that the file holds every line of the table.
    if len(sys.argv) > 1:
        with open(sys.argv[1], encoding="utf-8") as source:
            text = " ".join(source.read().split())
        missing = [line for line in table_lines() if line not in text]
        for line in missing:
            print("missing:", line)
        sys.exit(1 if missing else 0)
    for line in table_lines():
        print("    " + line)
