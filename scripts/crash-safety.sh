#!/usr/bin/env bash
# Kills a process saving the player record and options (through the game's
# pause save) with SIGKILL at 1,000 random moments and checks after each kill
# that the store holds one whole state, never a torn, older or missing one.
# The suite runs the same test with 1,000 kills and a fixed seed.
#   scripts/crash-safety.sh [KILLS] [SEED]
# SB_BUILD_DIR=<folder> builds elsewhere than build/release. The result line
# replaces the crash-safety block of docs/benchmarks.md.
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-1000}
seed=${2:-$RANDOM$RANDOM}
build=${SB_BUILD_DIR:-build/release}

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target test_reliability
start=$(date +%s)
set +e
out=$(SB_CRASH_SAFETY_KILLS=$kills SB_CRASH_SAFETY_SEED=$seed \
  "$build/tests/reliability/test_reliability" --gtest_filter='CrashSafety.*' 2>&1)
rc=$?
set -e
seconds=$(( $(date +%s) - start ))
echo "$out" | grep -E 'Failure|Expected|Which is|no whole|lost|FAILED|crash-safety:' | head -20
if ((rc == 0)); then
  result=$(echo "$out" | grep 'crash-safety:' | sed 's/^crash-safety: //')
  status="passed"
else
  result="FAILED (seed $seed), see the output above"
  status="failed"
fi
line="Last run $(date -u +%Y-%m-%d): $status in ${seconds} s: $result. Command: \`scripts/crash-safety.sh $kills $seed\`."
/usr/bin/env python3 - "$line" <<'PY'
import re, sys, pathlib
doc = pathlib.Path("docs/benchmarks.md")
if doc.exists():
    text = doc.read_text()
    block = "<!-- crash-safety:begin -->\n" + sys.argv[1] + "\n<!-- crash-safety:end -->"
    text, n = re.subn(r"<!-- crash-safety:begin -->.*?<!-- crash-safety:end -->", lambda m: block, text, flags=re.S)
    if n:
        doc.write_text(text)
PY
echo "$line"
exit $rc
