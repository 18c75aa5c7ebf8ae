#!/usr/bin/python3
"""Builds the menu's button-prompt face (a TrueType file) from the outlines in glyphs.txt.

Usage: make_prompt_font.py GLYPHS OUTPUT

The output depends only on the outlines: its timestamps are fixed, so a rebuild gives the same bytes."""
import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS_PER_EM = 1000
ASCENT = 800
DESCENT = -200
CIRCLE_POINTS = 48
# 2020-01-01, in seconds since 1904-01-01, the epoch of TrueType's timestamps.
FIXED_TIMESTAMP = 3660681600


def circle(cx, cy, r):
    return [(round(cx + r * math.cos(2 * math.pi * k / CIRCLE_POINTS)),
             round(cy + r * math.sin(2 * math.pi * k / CIRCLE_POINTS))) for k in range(CIRCLE_POINTS)]


def signed_area(points):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2


def oriented(points, filled):
    # TrueType fills clockwise contours (negative area with y up) and cuts holes with the others.
    clockwise = signed_area(points) < 0
    return points if clockwise == filled else list(reversed(points))


def read_glyphs(path):
    glyphs = []
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            kind = words[0]
            try:
                if kind == "glyph":
                    glyphs.append({"code": int(words[1], 16), "name": words[2], "advance": int(words[3]),
                                   "contours": []})
                elif kind in ("circle", "hole"):
                    cx, cy, r = (int(w) for w in words[1:4])
                    glyphs[-1]["contours"].append(oriented(circle(cx, cy, r), kind == "circle"))
                elif kind in ("poly", "cut"):
                    points = [tuple(int(v) for v in w.split(",")) for w in words[1:]]
                    if len(points) < 3:
                        raise ValueError("a polygon needs three points")
                    glyphs[-1]["contours"].append(oriented(points, kind == "poly"))
                else:
                    raise ValueError("unknown word " + kind)
            except (IndexError, ValueError) as error:
                sys.exit(f"{path}:{number}: {error}")
    return glyphs


def draw(contours):
    pen = TTGlyphPen(None)
    for points in contours:
        pen.moveTo(points[0])
        for point in points[1:]:
            pen.lineTo(point)
        pen.closePath()
    return pen.glyph()


def build(glyphs, output):
    order = [".notdef", "space"] + [g["name"] for g in glyphs]
    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({0x20: "space", **{g["code"]: g["name"] for g in glyphs}})
    outlines = {".notdef": draw([oriented([(50, 0), (550, 0), (550, 700), (50, 700)], True),
                                 oriented([(100, 50), (500, 50), (500, 650), (100, 650)], False)]),
                "space": draw([])}
    advances = {".notdef": 600, "space": 300}
    for g in glyphs:
        outlines[g["name"]] = draw(g["contours"])
        advances[g["name"]] = g["advance"]
    builder.setupGlyf(outlines)
    builder.setupHorizontalMetrics({name: (advances[name], getattr(outlines[name], "xMin", 0)) for name in order})
    builder.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    builder.setupNameTable({"familyName": "promptfont", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, usWinAscent=ASCENT, usWinDescent=-DESCENT)
    builder.setupPost()
    font = builder.font
    font["head"].created = font["head"].modified = FIXED_TIMESTAMP
    font.recalcTimestamp = False
    font.save(output)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_prompt_font.py GLYPHS OUTPUT")
    build(read_glyphs(sys.argv[1]), sys.argv[2])
