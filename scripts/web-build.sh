#!/usr/bin/env bash
# Builds the web page: <build>/page/index.html with sketchbloom.js, .wasm and .data,
# the manifest, icons and service worker, and .br / .gz beside the large files.
#   bash scripts/web-build.sh [BUILD_DIR]     (default: build/web, or $SB_WEB_BUILD_DIR)
# Installs Debian's emscripten and brotli first when they are missing, as scripts/setup.sh would.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${SB_WEB_BUILD_DIR:-$root/build/web}}"

if ! command -v emcc >/dev/null 2>&1 || ! command -v brotli >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends emscripten fonttools brotli
fi

# emcc's JavaScript tools load Debian's node modules (acorn) from here.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# Configured every time (a second or two), so that a change of the preset's flags reaches an old build folder.
cmake --preset web -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target sketchbloom_web_page
echo "The page: $build/page/index.html (serve it with: bash scripts/web-serve.sh)"
