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
  emscripten fonttools brotli chromium nodejs
  libcurl4-openssl-dev libcpp-httplib-dev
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

# ClickHouse serves one end-to-end test, which starts a server of its own on
# free ports: install it without starting the stock service (a container
# without a service policy would start it on 8123/9000), and if it cannot be
# had, that test says so and is skipped.
if ! dpkg-query -W -f='${Status}' clickhouse-server 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  policy=/usr/sbin/policy-rc.d
  made_policy=""
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod +x "$policy"
    made_policy=1
  fi
  { $SUDO apt-get update && $SUDO apt-get install -y --no-install-recommends clickhouse-server; } ||
    echo "setup: clickhouse-server could not be installed; the ClickHouse test will be skipped"
  if [ -n "$made_policy" ]; then $SUDO rm -f "$policy"; fi
fi
