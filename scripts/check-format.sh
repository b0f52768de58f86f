#!/usr/bin/env bash
# Checks that the C++ lines changed since BASE follow .clang-format. Only those
# lines: untouched code is never flagged, so the check is fast and a change is
# judged by what it wrote.
#   scripts/check-format.sh [BASE]
# BASE defaults to the merge base with main (or origin/main); on main itself,
# the last commit. Where there is no base to compare with (a shallow clone of
# one commit) the check says so and passes. Files with JavaScript inside
# EM_JS/EM_ASM are skipped: clang-format would break the script.
# To fix what it reports: git clang-format-14 --binary clang-format-14 BASE
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=${SB_CLANG_FORMAT:-clang-format-14}
if ! command -v "$fmt" >/dev/null || ! git clang-format-14 -h >/dev/null 2>&1; then
  echo "check-format: $fmt or git-clang-format-14 missing (scripts/setup.sh installs clang-format-14)"
  exit 1
fi

base=${1:-}
if [[ -z $base ]]; then
  for ref in main origin/main; do
    if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
      base=$(git merge-base HEAD "$ref" || true)
      [[ -n $base ]] && break
    fi
  done
  # On main itself the merge base is HEAD: judge the last commit instead.
  if [[ -z $base || $base == "$(git rev-parse HEAD)" ]]; then
    base=$(git rev-parse -q --verify 'HEAD~1^{commit}' || true)
  fi
fi
if [[ -z $base ]]; then
  echo "check-format: no earlier commit to compare with; nothing checked"
  exit 0
fi

files=()
while IFS= read -r f; do
  [[ -f $f ]] || continue
  grep -qE 'EM_JS|EM_ASM' "$f" && continue
  files+=("$f")
done < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h')
if ((${#files[@]} == 0)); then
  echo "check-format: no C++ files changed since $(git rev-parse --short "$base")"
  exit 0
fi

out=$(git clang-format-14 --binary "$fmt" --diff "$base" -- "${files[@]}")
if [[ $out == diff* ]]; then
  printf '%s\n' "$out"
  echo "check-format: lines changed since $(git rev-parse --short "$base") differ from .clang-format (above)"
  exit 1
fi
echo "check-format: ${#files[@]} changed files follow .clang-format"
