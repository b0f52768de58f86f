#!/usr/bin/env bash
# Triangulation side by side with Debian's python3-mapbox-earcut, interleaved
# in one process, and polyline simplification beside python3-shapely (GEOS),
# on the same rings.
#   bench/triangulate/compare.sh [BUILD_DIR] [OUT_DIR] [ROUNDS] [LANES]
# BUILD_DIR holds a built bench_triangulate and sb_triangulate_c (default build/release).
# LANES 4 keeps our point tests four at a time where the processor could take eight.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/release}
out=${2:-$build/bench-triangulate}
rounds=${3:-9}
lanes=${4:-8}
"$build/bench/triangulate/bench_triangulate" --out "$out" >/dev/null
echo "== triangulation, interleaved with earcut in one process"
/usr/bin/python3 "$here/interleaved.py" "$build/bench/triangulate/binding/libsb_triangulate_c.so" "$out/rings.json" "$rounds" "$lanes"
echo
echo "== polyline simplification beside GEOS (separate processes)"
tolerance=$(/usr/bin/python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['tolerance'])" "$out/cpp.json")
/usr/bin/python3 "$here/reference_bench.py" "$out/rings.json" "$out/python.json" "$tolerance"
/usr/bin/python3 - "$out/cpp.json" "$out/python.json" <<'PY'
import json, statistics, sys
cpp = {r["name"]: r for r in json.load(open(sys.argv[1]))["results"]}
py = {r["name"]: r for r in json.load(open(sys.argv[2]))["results"]}
groups = {}
for name, c in cpp.items():
    key = "level rings" if c["kind"] == "level" else f"{c['kind']} {c['points']}"
    groups.setdefault(key, []).append((c["simplify_us"] / py[name]["geos_us"], c["simplify_kept"] == py[name]["geos_kept"]))
print(f"{'rings':<16}{'count':>6}{'ratio median (max)':>22}{'same points kept':>18}")
for key, g in groups.items():
    ratios = [r for r, _ in g]
    print(f"{key:<16}{len(g):>6}{statistics.median(ratios):>14.2f} ({max(ratios):.2f}){sum(s for _, s in g):>12}/{len(g)}")
PY
