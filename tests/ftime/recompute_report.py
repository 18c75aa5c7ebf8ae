#!/usr/bin/env python3
"""Recomputes the frame-time reply's stamp figures from the CSV the stop wrote.

Usage: recompute_report.py CSV SECONDS. Prints the percentile and histogram texts of the reply
(presented, composited, game; then the presented and game histograms) on one line.
"""
import csv
import math
import sys


def percentile_line(stamps, name, seconds, threshold):
    n = len(stamps)
    if n < 3:
        return " %s_n=%d" % (name, n)
    intervals = sorted((b - a) * 1000.0 for a, b in zip(stamps, stamps[1:]))
    m = len(intervals)

    def quantile(q):
        return intervals[min(m - 1, math.trunc(q * m))]

    def over(limit):
        return sum(1 for i in intervals if i > limit)

    return (" {0}_fps=%.2f {0}_ms_p50=%.2f {0}_ms_p95=%.2f {0}_ms_p99=%.2f {0}_ms_max=%.1f "
            "{0}_over%.0fms=%d {0}_over50ms=%d {0}_over100ms=%d").format(name) % (
        n / seconds, quantile(0.5), quantile(0.95), quantile(0.99), intervals[-1],
        threshold, over(threshold), over(50.0), over(100.0))


def histogram(stamps, name):
    if len(stamps) < 3:
        return ""
    counts = {}
    for a, b in zip(stamps, stamps[1:]):
        key = min(math.trunc((b - a) * 2000.0), 600)
        counts[key] = counts.get(key, 0) + 1
    return " %s_hist=%s" % (name, ",".join("%d:%d" % (k, counts[k]) for k in sorted(counts)))


def main():
    path, seconds = sys.argv[1], float(sys.argv[2])
    lists = {"presented": [], "composited": [], "game": [], "erz": [], "dma": []}
    with open(path, newline="") as f:
        rows = csv.reader(f)
        if next(rows) != ["kind", "seconds"]:
            sys.exit("no header")
        for row in rows:
            if row[0] in lists:
                lists[row[0]].append(float(row[1]))
    print(percentile_line(lists["presented"], "presented", seconds, 20)
          + percentile_line(lists["composited"], "composited", seconds, 20)
          + percentile_line(lists["game"], "game", seconds, 40)
          + histogram(lists["presented"], "presented")
          + histogram(lists["game"], "game"))


main()
