#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset: clang 14, ASan, UBSan) and runs
# each for a while, seeded from fuzz/corpus/<target>. New inputs collect in the
# build folder's corpus; a crash is saved there and makes the script fail.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# Targets: store player_record remote_values deployment level picture catalogue
# collector_reply svg triangulate simplify
# SB_FUZZ_BUILD=<folder> builds elsewhere than build/fuzz; SB_FUZZ_JOBS runs
# that many targets at once (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(store player_record remote_values deployment level picture catalogue collector_reply svg triangulate simplify)
fi
build=${SB_FUZZ_BUILD:-$root/build/fuzz}
jobs=${SB_FUZZ_JOBS:-4}

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

run_one() {
  local t=$1
  local corpus=$build/corpus/$t artifacts=$build/artifacts/$t
  mkdir -p "$corpus" "$artifacts"
  local max_len=4096 dict=()
  case $t in
    level|store) max_len=1048576 ;; # deep nesting needs room
  esac
  case $t in
    triangulate|simplify) ;;
    *) dict=(-dict="$root/fuzz/json.dict") ;;
  esac
  # Each run's own scratch folder for the checks that write a file.
  local scratch
  scratch=$(mktemp -d)
  set +e
  TMPDIR=$scratch "$build/fuzz/fuzz_$t" "$corpus" "$root/fuzz/corpus/$t" "${dict[@]}" \
    -max_total_time="$seconds" -max_len=$max_len -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 >"$build/fuzz-$t.log" 2>&1
  local rc=$?
  set -e
  rm -rf "$scratch"
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-$t.log" | grep -o '[0-9]*$' || echo "?")
  local cov
  cov=$(grep -o 'cov: [0-9]*' "$build/fuzz-$t.log" | tail -1 | grep -o '[0-9]*' || echo "?")
  if ((rc == 0)); then
    echo "fuzz $t: ok, $runs inputs in ${seconds}s, coverage $cov, corpus $(ls "$corpus" | wc -l) files"
  else
    echo "fuzz $t: FAILED (exit $rc) after $runs inputs; see $build/fuzz-$t.log and $artifacts/"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|[a-z_]+: )' "$build/fuzz-$t.log" | head -5 | sed 's/^/    /'
  fi
  return $rc
}

failed=0
pids=()
names=()
for t in "${targets[@]}"; do
  run_one "$t" > "$build/fuzz-$t.summary" &
  pids+=($!)
  names+=("$t")
  if ((${#pids[@]} >= jobs)); then
    wait "${pids[0]}" || failed=1
    cat "$build/fuzz-${names[0]}.summary"
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=1
  cat "$build/fuzz-${names[$i]}.summary"
done
exit $failed
