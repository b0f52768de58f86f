#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build, test and play.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang-14 lld-14 libclang-rt-14-dev clang-format-14
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  nlohmann-json3-dev libtinyxml2-dev
  libsdl2-dev libstb-dev
  libegl1 libegl-mesa0 libgles2 libgl1-mesa-dri
  fonts-dejavu-core
  xvfb xauth
  python3-mapbox-earcut python3-shapely gdb
  emscripten fonttools chromium nodejs
  libcurl4-openssl-dev libcpp-httplib-dev clickhouse-server
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Debian's npm only when no npm came with the installed node (another node
# build ships its own npm and conflicts with Debian's).
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
