#!/usr/bin/env python3
"""Prints the expected anchors of widescreen_rules_test.cpp, computed exactly with decimals: the point
origin * width / 1024 truncated, weighted against the centre (width / 2 truncated); the scissor rounds
half up to a whole pixel, the viewport keeps the exact value; without an origin the scissor takes the
truncated centre and the viewport width / 2."""
import sys
from decimal import ROUND_HALF_UP, Decimal

CASES = (
    (320, 0x200, "0.5"),
    (320, 0x0, "1.0"),
    (320, 0x0, "0.5"),
    (320, 0x400, "0.5"),
    (320, 0x155, "0.25"),
    (320, 0x155, "0.75"),
    (321, 0x800, "1.0"),
    (320, 0x7FF, "0.0"),
)


def anchors(width, origin, weight):
    half = Decimal(width // 2)
    if origin >= 0x800:
        return half, Decimal(width) / 2
    point = Decimal(origin * width // 1024)
    exact = point * weight + (1 - weight) * half
    return exact.quantize(Decimal(1), rounding=ROUND_HALF_UP), exact


def table_lines():
    for width, origin, weight_text in CASES:
        scissor, viewport = anchors(width, origin, Decimal(weight_text))
        if viewport != viewport.quantize(Decimal("0.1")):
            raise SystemExit("a viewport anchor needs more than one decimal: %s" % viewport)
        yield "{%d, 0x%X, %sf, %d, %.1ff}," % (width, origin, weight_text, scissor, viewport)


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
        print("        " + line)
