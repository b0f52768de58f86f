#!/usr/bin/env bash
# Instructions per steady frame on the null renderer (heaviest level, scripted
# player, two plays; the second play's frames past the first half second of a
# stroke), counted by callgrind, for tracing and for painting, with and
# without the audio mixing the null audio backend does on the main thread.
#   bench/playthrough/frame_instructions.sh [BUILD_DIR] [extra bench_playthrough options]
set -euo pipefail
build=${1:-build/release}
shift || true
bench="$build/bench/playthrough/bench_playthrough"
[ -x "$bench" ] || { echo "no $bench: build the release preset first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for phase in tracing painting; do
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/$phase.cg" \
        "$bench" --plays 2 --count "$phase" "$@" >"$out/$phase.txt" 2>"$out/$phase.err" ||
        { cat "$out/$phase.err" >&2; exit 1; }
    frames=$(sed -n 's/^counted frames: \([0-9]*\).*/\1/p' "$out/$phase.txt")
    total=$(callgrind_annotate "$out/$phase.cg" 2>/dev/null | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,)
    audio=$(callgrind_annotate --inclusive=yes "$out/$phase.cg" 2>/dev/null |
        sed -n 's/^ *\([0-9,]*\) .*eng::NullAudioBackend::Advance(float) \[.*/\1/p' | head -1 | tr -d ,)
    audio=${audio:-0}
    [ "${frames:-0}" -gt 0 ] || { echo "$phase: no frame counted" >&2; cat "$out/$phase.txt" >&2; exit 1; }
    awk -v p="$phase" -v f="$frames" -v t="$total" -v a="$audio" 'BEGIN {
        printf "%-9s steady frames %5d: %8.0f instructions per frame, %8.0f without audio mixing (audio %.0f)\n",
            p, f, t / f, (t - a) / f, a / f }'
done
