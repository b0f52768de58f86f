#!/usr/bin/env bash
# Soak: the scripted player plays 500 levels headless (on GLES 3 through
# llvmpipe by default) while resident memory and the live counts of engine
# objects, components, meshes, textures, render targets and GL objects are
# sampled after every win. Passes when, after a warm-up pass through the
# catalogue, resident memory grows by less than 1 MB and every count is the
# same at each catalogue position in every later pass.
#   scripts/soak.sh [LEVELS] [gl|null]
# SB_BUILD_DIR=<folder> builds elsewhere than build/release. The result
# replaces the soak block of docs/benchmarks.md.
set -euo pipefail
cd "$(dirname "$0")/.."
levels=${1:-500}
backend=${2:-gl}
build=${SB_BUILD_DIR:-build/release}
out=${SB_SOAK_CSV:-$build/soak-$backend.csv}

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target bench_soak
start=$(date +%s)
rc=0
env -u DISPLAY LP_NUM_THREADS=${LP_NUM_THREADS:-4} "$build/bench/soak/bench_soak" --levels "$levels" --backend "$backend" \
  --csv "$out" 2>"$out.log" || rc=$?
seconds=$(( $(date +%s) - start ))
cat "$out.log"
if ((rc != 0)); then
  echo "soak: the run stopped (exit $rc); see $out.log"
fi

set +e
summary=$(/usr/bin/env python3 - "$out" "$levels" "$rc" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
wanted, rc = int(sys.argv[2]), int(sys.argv[3])
# The catalogue length: the first level number that comes round again.
names = ["objects", "components", "meshes", "textures", "render_targets", "pooled_targets", "renderers", "gl_meshes", "gl_textures"]
# The catalogue repeats: compare each level with the same template one pass earlier.
period = max(int(r["position"]) for r in rows)
problems = []
if rc != 0 or len(rows) != wanted:
    problems.append(f"played {len(rows)} of {wanted} levels")
warm = rows[period:]  # after one whole pass
rss = [int(r["rss_bytes"]) for r in rows]
growth = 0.0
if len(rows) >= 2 * period:
    first = max(int(r["rss_bytes"]) for r in rows[period:2 * period])
    last = max(int(r["rss_bytes"]) for r in rows[-period:])
    growth = (last - first) / 1048576.0
    if growth >= 1.0:
        problems.append(f"resident memory grew {growth:.2f} MB after the warm-up pass")
drift = []
for n in names:
    for i in range(period, len(rows)):
        if rows[i][n] != rows[i - period][n] and i >= 2 * period:
            drift.append(f"{n} at level {rows[i]['level']}: {rows[i - period][n]} -> {rows[i][n]}")
            break
problems += drift
heap_growth = None
if len(rows) >= 2 * period and "heap_in_use_bytes" in rows[0] and int(rows[0]["heap_in_use_bytes"]) >= 0:
    first = max(int(r["heap_in_use_bytes"]) for r in rows[period:2 * period])
    last = max(int(r["heap_in_use_bytes"]) for r in rows[-period:])
    heap_growth = (last - first) / 1048576.0
peak = max(rss) / 1048576.0
lo = min(rss[period:] or rss) / 1048576.0
hi = max(rss[period:] or rss) / 1048576.0
status = "passed" if not problems else "FAILED: " + "; ".join(problems)
print(f"{len(rows)} levels ({period} per pass), resident {lo:.1f}..{hi:.1f} MB after the first pass, "
      f"growth {growth:+.2f} MB from the second pass to the last, peak {peak:.1f} MB; "
      + (f"C heap in use {heap_growth:+.2f} MB over the same passes; " if heap_growth is not None else "")
      + f"live counts at each catalogue "
      f"position equal in every pass: {'yes' if not drift else 'no'}; {status}")
sys.exit(0 if not problems else 1)
PY
)
check=$?
set -e
echo "soak ($backend): $summary"
line="Last run $(date -u +%Y-%m-%d), $backend, $seconds s: $summary. Command: \`scripts/soak.sh $levels $backend\`."
/usr/bin/env python3 - "$line" "$backend" <<'PY'
import re, sys, pathlib
doc = pathlib.Path("docs/benchmarks.md")
tag = "soak-" + sys.argv[2]
if doc.exists():
    text = doc.read_text()
    new = f"<!-- {tag}:begin -->\n" + sys.argv[1] + f"\n<!-- {tag}:end -->"
    text, n = re.subn(rf"<!-- {tag}:begin -->.*?<!-- {tag}:end -->", lambda m: new, text, flags=re.S)
    if n: doc.write_text(text)
PY
((rc == 0 && check == 0))
