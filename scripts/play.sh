#!/usr/bin/env bash
# Sets everything up, builds and plays. With no display it runs the headless
# autoplay instead and says where its output went.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release --target sketchbloom
game=build/release/platform/desktop/sketchbloom
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$game" "$@"
fi
out="${SB_AUTOPLAY_OUT:-build/autoplay}"
mkdir -p "$out"
echo "No display: running the headless autoplay; pictures and summary go to $out/"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$game" --headless --autoplay 3 --out "$out" "$@"
