#!/usr/bin/env bash
# The web end-to-end test (ctest web_e2e): builds the page (only what changed),
# installs the pinned npm packages (npm ci, no browser download) and plays
# level 1 in Debian's headless Chromium on a phone-sized touch screen.
#   SB_WEB_BUILD_DIR  the page's build folder (default: build/web)
#   SB_WEB_E2E_DIR    npm packages, screenshots and figures (default: <build>/e2e)
#   SB_CHROMIUM       the browser (default: chromium on PATH)
# Exits 77 (skipped) when emscripten, node, npm, brotli or chromium is not installed;
# scripts/setup.sh installs them.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${SB_WEB_BUILD_DIR:-$root/build/web}"
work="${SB_WEB_E2E_DIR:-$build/e2e}"

for tool in emcc node npm brotli; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "web e2e skipped: $tool is not installed (bash scripts/setup.sh installs it)"
    exit 77
  fi
done
if [ -z "${SB_CHROMIUM:-}" ] && ! command -v chromium >/dev/null 2>&1; then
  echo "web e2e skipped: chromium is not installed (bash scripts/setup.sh installs it)"
  exit 77
fi

(
  export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
  cmake --preset web -S "$root" -B "$build" >/dev/null # again each time: the preset's flags reach an old folder
  cmake --build "$build" --target sketchbloom_web_page
)

mkdir -p "$work"
if ! cmp -s "$root/tests/web/package-lock.json" "$work/package-lock.json" || [ ! -d "$work/node_modules" ]; then
  cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$work/"
  (cd "$work" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi

rm -rf "$work/out"
NODE_PATH="$work/node_modules" node "$root/tests/web/e2e.js" --page "$build/page" --out "$work/out"
