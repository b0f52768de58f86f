#!/usr/bin/python3
"""Times Debian's mapbox-earcut (python3-mapbox-earcut) and GEOS's
Douglas-Peucker simplification (python3-shapely) on the rings the C++ bench
wrote: reference_bench.py RINGS.json OUT.json TOLERANCE"""
import json
import sys
import time

import mapbox_earcut
import numpy as np
from shapely.geometry import LineString


def time_per_call(call):
    """Seconds per call in the fastest of seven batches of at least 5 ms each
    (the fastest is the one the machine disturbed least)."""
    iterations = 1
    while True:
        t0 = time.perf_counter()
        for _ in range(iterations):
            call()
        if time.perf_counter() - t0 >= 0.005 or iterations >= 1 << 22:
            break
        iterations *= 2
    batches = []
    for _ in range(7):
        t0 = time.perf_counter()
        for _ in range(iterations):
            call()
        batches.append((time.perf_counter() - t0) / iterations)
    return min(batches)


def main():
    rings = json.load(open(sys.argv[1]))
    tolerance = float(sys.argv[3])
    out = []
    # What one call costs with nothing to do: the binding's own overhead.
    tri = np.array([[0, 0], [0, 1], [1, 0]], dtype=np.float32)
    ends = np.array([3], dtype=np.uint32)
    overhead = time_per_call(lambda: mapbox_earcut.triangulate_float32(tri, ends))
    for r in rings:
        pts = np.array(r["points"], dtype=np.float32).reshape(-1, 2)
        ring_end = np.array([len(pts)], dtype=np.uint32)
        indices = mapbox_earcut.triangulate_float32(pts, ring_end)
        earcut = time_per_call(lambda: mapbox_earcut.triangulate_float32(pts, ring_end))
        line = LineString([(float(x), float(y)) for x, y in pts])
        kept = len(line.simplify(tolerance, preserve_topology=False).coords)
        geos = time_per_call(lambda: line.simplify(tolerance, preserve_topology=False))
        out.append({"name": r["name"], "earcut_us": earcut * 1e6, "earcut_triangles": len(indices) // 3,
                    "geos_us": geos * 1e6, "geos_kept": kept})
    json.dump({"earcut_call_overhead_us": overhead * 1e6, "results": out}, open(sys.argv[2], "w"), indent=1)


if __name__ == "__main__":
    main()
