#!/usr/bin/env bash
# Triangulation and polyline simplification side by side with Debian's
# python3-mapbox-earcut and python3-shapely (GEOS) on the same rings.
#   bench/triangulate/compare.sh [BUILD_DIR] [OUT_DIR]
# BUILD_DIR holds a built bench_triangulate (default build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/release}
out=${2:-$build/bench-triangulate}
"$build/bench/triangulate/bench_triangulate" --out "$out" >/dev/null
tolerance=$(/usr/bin/python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['tolerance'])" "$out/cpp.json")
/usr/bin/python3 "$here/reference_bench.py" "$out/rings.json" "$out/python.json" "$tolerance"
/usr/bin/python3 - "$out/cpp.json" "$out/python.json" <<'PY'
import json, statistics, sys
cpp = {r["name"]: r for r in json.load(open(sys.argv[1]))["results"]}
ref = json.load(open(sys.argv[2]))
py = {r["name"]: r for r in ref["results"]}
print(f"earcut call overhead (a 3-point ring): {ref['earcut_call_overhead_us']:.2f} us, left in the earcut figures")
print(f"{'ring':<26}{'points':>7}{'ours us':>10}{'earcut us':>11}{'ratio':>7}{'tris':>10}"
      f"{'rdp us':>9}{'geos us':>9}{'ratio':>7}{'kept':>10}")
rows = []
for name, c in cpp.items():
    p = py[name]
    tri_ratio = c["triangulate_us"] / p["earcut_us"]
    rdp_ratio = c["simplify_us"] / p["geos_us"]
    rows.append((c, p, tri_ratio, rdp_ratio))
    tris = f"{c['triangles']}/{p['earcut_triangles']}"
    kept = f"{c['simplify_kept']}/{p['geos_kept']}"
    print(f"{name[:25]:<26}{c['points']:>7}{c['triangulate_us']:>10.2f}{p['earcut_us']:>11.2f}{tri_ratio:>7.2f}"
          f"{tris:>10}{c['simplify_us']:>9.2f}{p['geos_us']:>9.2f}{rdp_ratio:>7.2f}{kept:>10}")
print()
print("per size (synthetic rings: star and noisy circle; level rings as one group); ratio = ours / reference")
print(f"{'size':<14}{'rings':>6}{'triangulate ratio (max)':>25}{'simplify ratio (max)':>22}{'complete':>10}")
groups = {}
for c, p, t, s in rows:
    key = "level rings" if c["kind"] == "level" else str(c["points"])
    groups.setdefault(key, []).append((c, t, s))
def order(k):
    return (-1 if k == "level rings" else int(k))
worst_small = 0.0
for key in sorted(groups, key=order):
    g = groups[key]
    ts = [t for _, t, _ in g]
    ss = [s for _, _, s in g]
    complete = sum(1 for c, _, _ in g if c["triangles"] == max(c["points"] - 2, 0))
    print(f"{key:<14}{len(g):>6}{statistics.median(ts):>17.2f} ({max(ts):.2f}){statistics.median(ss):>14.2f} ({max(ss):.2f})"
          f"{complete:>6}/{len(g)}")
    if key == "level rings" or int(key) <= 300:
        worst_small = max(worst_small, max(ts))
verdict = "met" if worst_small <= 3.0 else "NOT met"
print(f"goal (triangulation within 3x of earcut on rings up to 300 points): worst ratio {worst_small:.2f}, {verdict}")
PY
