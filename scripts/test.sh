#!/usr/bin/env bash
# Sets everything up, builds and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release
# llvmpipe starts a thread per core in every process; keep parallel tests light.
export LP_NUM_THREADS=2
ctest --preset release
