#!/usr/bin/env bash
# Instructions per point of a level load (Script::LoadLevel on the null
# renderer) on the heaviest shipped level tiled 1, 2, 4 and 8 times, counted by
# callgrind; with a second build, both side by side and their ratio.
#   bench/levelpoints/instructions_per_point.sh [BUILD_DIR] [BASE_BUILD_DIR]
#   bench/levelpoints/instructions_per_point.sh --base REV [BUILD_DIR]
# --base builds bench_level_points from git revision REV (this folder's bench
# source copied in, so revisions from before the bench work too) in a scratch
# worktree under ${TMPDIR:-/tmp} and compares against it.
# COPIES (default "1 2 4 8") and REPEATS (default 3) change the runs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
base=""
if [ "${1:-}" = "--base" ]; then
    rev=${2:?--base needs a git revision}
    shift 2
    scratch="${TMPDIR:-/tmp}/sb-levelpoints-$(git -C "$root" rev-parse --short "$rev")"
    if [ ! -d "$scratch" ]; then
        git -C "$root" worktree add --detach "$scratch" "$rev" >/dev/null
    fi
    # A revision with its own bench keeps it; an older one gets this one.
    if [ ! -f "$scratch/bench/levelpoints/LevelPointsBench.cpp" ]; then
        mkdir -p "$scratch/bench/levelpoints"
        cp "$root/bench/levelpoints/LevelPointsBench.cpp" "$root/bench/levelpoints/CMakeLists.txt" "$scratch/bench/levelpoints/"
    fi
    log="$scratch/bench-build.log"
    if ! (cd "$scratch" && cmake --preset release && cmake --build --preset release -j "${JOBS:-8}" --target bench_level_points) >"$log" 2>&1; then
        grep -m 20 -E 'error' "$log" >&2 || tail -20 "$log" >&2
        echo "the bench does not build at $rev (log: $log); a revision older than the bench may need its" \
             "calls adapted by hand in $scratch/bench/levelpoints, then pass $scratch/build/release as BASE_BUILD_DIR" >&2
        exit 1
    fi
    base="$scratch/build/release"
fi
build=${1:-build/release}
base=${2:-$base}
copies=${COPIES:-1 2 4 8}
repeats=${REPEATS:-3}
command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Prints "points instructions-per-point" for one build and one size.
measure() {
    local bench="$1/bench/levelpoints/bench_level_points" k=$2 tag=$3
    [ -x "$bench" ] || { echo "no $bench: build the release preset first" >&2; exit 1; }
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/$tag-$k.cg" \
        "$bench" --count "$k" --repeats "$repeats" >"$out/$tag-$k.txt" 2>"$out/$tag-$k.err" ||
        { cat "$out/$tag-$k.err" >&2; exit 1; }
    local points total
    points=$(sed -n 's/^counted loads: [0-9]* of \([0-9]*\) points.*/\1/p' "$out/$tag-$k.txt")
    total=$(callgrind_annotate "$out/$tag-$k.cg" 2>/dev/null | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,)
    awk -v p="$points" -v t="$total" -v r="$repeats" 'BEGIN { printf "%d %.1f\n", p, t / (r * p) }'
}

if [ -z "$base" ]; then
    printf "%-7s %8s %22s\n" copies points "instructions per point"
else
    printf "%-7s %8s %12s %12s %7s\n" copies points "base ins/pt" "this ins/pt" ratio
fi
for k in $copies; do
    read -r points now < <(measure "$build" "$k" this)
    if [ -z "$base" ]; then
        printf "%-7d %8d %22.1f\n" "$k" "$points" "$now"
    else
        read -r _ old < <(measure "$base" "$k" base)
        awk -v k="$k" -v p="$points" -v o="$old" -v n="$now" \
            'BEGIN { printf "%-7d %8d %12.1f %12.1f %7.3f\n", k, p, o, n, n / o }'
    fi
done
