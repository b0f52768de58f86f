#!/usr/bin/python3
"""Times the game's triangulation and Debian's mapbox-earcut side by side in
one process, interleaved round by round, so that load on the machine falls on
both alike:  interleaved.py LIBRARY RINGS.json [ROUNDS] [LANES]

Both are called through Python (ours through ctypes, earcut through its
binding); each round also times a 3-point ring on both sides, and that call
overhead (each side's least over the rounds) is taken off each side before
the ratio is formed. LANES 4 makes ours test four points at a time even
where the processor could take eight."""
import ctypes
import json
import statistics
import sys
import time

import mapbox_earcut
import numpy as np


def batch_seconds(call, iterations):
    """Seconds per call in the fastest of three batches."""
    best = float("inf")
    for _ in range(3):
        t0 = time.perf_counter()
        for _ in range(iterations):
            call()
        best = min(best, (time.perf_counter() - t0) / iterations)
    return best


def main():
    lib = ctypes.CDLL(sys.argv[1])
    lib.sb_triangulate.restype = ctypes.c_int
    lib.sb_triangulate.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p]
    rings = json.load(open(sys.argv[2]))
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 9
    lib.sb_triangulate_wide_lanes.restype = ctypes.c_int
    lib.sb_triangulate_wide_lanes.argtypes = [ctypes.c_int]
    lanes = 8 if lib.sb_triangulate_wide_lanes(0 if len(sys.argv) > 4 and sys.argv[4] == "4" else 1) else 4

    def sides(points):
        pts = np.ascontiguousarray(np.array(points, dtype=np.float32).reshape(-1, 2))
        ends = np.array([len(pts)], dtype=np.uint32)
        out = np.zeros(max(3 * (len(pts) - 2), 3), dtype=np.int32)
        n = len(pts)
        ours = lambda: lib.sb_triangulate(pts.ctypes.data, n, out.ctypes.data)
        earcut = lambda: mapbox_earcut.triangulate_float32(pts, ends)
        return ours, earcut, pts, out

    tri_ours, tri_earcut, _, _ = sides([[0, 0], [0, 1], [1, 0]])
    rows = []
    for r in rings:
        ours, earcut, pts, out = sides(r["points"])
        made = ours() // 3
        earcut_made = len(earcut()) // 3
        # Batches of about 1 ms on our side.
        iterations = 1
        while batch_seconds(ours, iterations) * iterations < 0.001 and iterations < 1 << 20:
            iterations *= 2
        small = max(256, iterations)
        timed = []
        for k in range(rounds):
            first, second = (ours, earcut) if k % 2 == 0 else (earcut, ours)
            a = batch_seconds(first, iterations)
            b = batch_seconds(second, iterations)
            t_ours, t_earcut = (a, b) if k % 2 == 0 else (b, a)
            timed.append((t_ours, t_earcut, batch_seconds(tri_ours, small), batch_seconds(tri_earcut, small)))
        # The call overhead does not change from round to round: its least
        # figure over the rounds is the one the machine disturbed least. (Taken
        # round by round, a disturbed 3-point batch could leave a ring of 16
        # points almost no time of its own.)
        o_ours = min(t[2] for t in timed)
        o_earcut = min(t[3] for t in timed)
        ratios = []
        for t_ours, t_earcut, _, _ in timed:
            net_ours = max(t_ours - o_ours, 1e-9)
            net_earcut = max(t_earcut - o_earcut, 1e-9)
            ratios.append(net_ours / net_earcut)
        rows.append({"name": r["name"], "kind": r["kind"], "points": len(pts), "triangles": made,
                     "earcut_triangles": earcut_made, "ratio_median": statistics.median(ratios),
                     "ratio_max": max(ratios), "ours_us": net_ours * 1e6, "earcut_us": net_earcut * 1e6})

    print(f"{'ring':<30}{'points':>7}{'ours us':>10}{'earcut us':>11}{'median':>8}{'worst':>7}{'tris':>12}")
    for row in rows:
        print(f"{row['name'][:29]:<30}{row['points']:>7}{row['ours_us']:>10.2f}{row['earcut_us']:>11.2f}"
              f"{row['ratio_median']:>8.2f}{row['ratio_max']:>7.2f}{row['triangles']:>6}/{row['earcut_triangles']:<5}")
    level = [row for row in rows if row["kind"] == "level"]
    big = [row for row in rows if row["points"] >= 10]
    largest_comb = max((row["points"] for row in rows if row["kind"] == "comb"), default=0)
    combs = [row for row in rows if row["kind"] == "comb" and row["points"] == largest_comb]
    level_median = statistics.median(row["ratio_median"] for row in level) if level else 0.0
    # A ring's figure is its median over the rounds; the worst round is shown beside it.
    worst_big = max(row["ratio_median"] for row in big) if big else 0.0
    worst_name = max(big, key=lambda row: row["ratio_median"])["name"] if big else ""
    worst_comb = max((row["ratio_max"] for row in combs), default=0.0)
    print()
    print(f"ratio = ours / earcut, each less its 3-point call overhead; {rounds} interleaved rounds per ring; "
          f"ours tests {lanes} points at a time")
    print(f"level rings: {len(level)}, median of medians {level_median:.2f} (goal <= 1.3): "
          f"{'met' if level_median <= 1.3 else 'NOT met'}")
    print(f"rings of 10 points or more: worst median {worst_big:.2f} ({worst_name}) (goal <= 3): "
          f"{'met' if worst_big <= 3 else 'NOT met'}")
    over = sorted((row for row in big if row["ratio_median"] > 3), key=lambda row: -row["ratio_median"])
    for row in over:
        print(f"  above 3: {row['name']} ({row['points']} points) {row['ratio_median']:.2f}")
    print(f"combs of {largest_comb} points: worst round {worst_comb:.2f} (goal <= 3): {'met' if worst_comb <= 3 else 'NOT met'}")
    json.dump(rows, open(sys.argv[2].replace("rings.json", "interleaved.json"), "w"), indent=1)


if __name__ == "__main__":
    main()
