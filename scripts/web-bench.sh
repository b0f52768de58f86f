#!/usr/bin/env bash
# Painting frame intervals of the web page at device pixel ratio 1 and 3,
# before and after the drawable-size cap, side by side in one run of headless
# Chromium (bench/web/paint-frames.js). Builds the page and the npm packages
# as the end-to-end test does. The figures are in docs/web.md.
#   bash scripts/web-bench.sh [--rounds N] [--seconds S] [--out FILE]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SB_WEB_BUILD_DIR:-$root/build/web}"
work="${SB_WEB_E2E_DIR:-$build/e2e}"

bash "$root/scripts/web-build.sh" "$build" >/dev/null
mkdir -p "$work"
if ! cmp -s "$root/tests/web/package-lock.json" "$work/package-lock.json" || [ ! -d "$work/node_modules" ]; then
  cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$work/"
  (cd "$work" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
NODE_PATH="$work/node_modules" node "$root/bench/web/paint-frames.js" --page "$build/page" "$@"
