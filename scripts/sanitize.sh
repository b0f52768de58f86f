#!/usr/bin/env bash
# Builds the whole project with the asan preset (g++ 12, AddressSanitizer and
# UndefinedBehaviorSanitizer, leaks included) and runs the whole test suite
# under it. Prints how long the build and the tests took.
#   scripts/sanitize.sh [CTEST ARGS...]
# SB_BUILD_DIR=<folder> builds elsewhere than build/asan; SB_JOBS sets the
# parallel test count (default 8); SB_SANITIZE_PLAIN_TESTS names the tests run
# without the preload (default web_e2e; empty leaves them out).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SB_BUILD_DIR:-build/asan}
jobs=${SB_JOBS:-8}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# LeakSanitizer stops the process with ptrace; some containers forbid that.
# There the suite still runs under ASan and UBSan, without leak checks, and says so.
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
echo 'int main() { return 0; }' >"$probe_dir/probe.cpp"
if g++ -fsanitize=address "$probe_dir/probe.cpp" -o "$probe_dir/probe" &&
   ! ASAN_OPTIONS=detect_leaks=1 "$probe_dir/probe" >/dev/null 2>&1; then
  echo "sanitize: LeakSanitizer cannot run here (ptrace refused); leak checks are off for this run"
  export ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}"
fi
# llvmpipe starts a thread per core in every process; keep parallel tests light.
export LP_NUM_THREADS=2

# Mesa frees some of its driver's allocations only at process exit, after the
# driver was unloaded, so LeakSanitizer reports them from "<unknown module>".
# Keeping the driver loaded (preloaded after the ASan runtime) makes them
# reachable again; our own leaks are still reported.
preload=()
asan_runtime=$(g++ -print-file-name=libasan.so)
for lib in "$asan_runtime" /usr/lib/x86_64-linux-gnu/libglapi.so.0 /usr/lib/x86_64-linux-gnu/libEGL_mesa.so.0 \
           /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so; do
  if [[ -e $lib ]]; then preload+=("$lib"); fi
done

t0=$(date +%s)
cmake --preset asan -B "$build" >/dev/null
build_rc=0
cmake --build "$build" -- -k 0 || build_rc=$?
t1=$(date +%s)
test_rc=0
# Tests that start other programs (the web page test runs emcc, node and a
# browser) run without the preload: it would put the ASan runtime into them too.
plain=${SB_SANITIZE_PLAIN_TESTS-web_e2e}
if [[ -n $plain ]]; then
  LD_PRELOAD="${preload[*]}" ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 1200 -E "$plain" "$@" ||
    test_rc=$?
  ctest --test-dir "$build" --output-on-failure --timeout 1200 -R "$plain" "$@" || test_rc=$?
else
  LD_PRELOAD="${preload[*]}" ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 1200 "$@" || test_rc=$?
fi
t2=$(date +%s)

echo "sanitize: build $((t1 - t0)) s (exit $build_rc), tests $((t2 - t1)) s (exit $test_rc) on $(nproc) cores"
((build_rc == 0 && test_rc == 0))
