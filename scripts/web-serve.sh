#!/usr/bin/env bash
# Serves the web page on this machine only, at http://127.0.0.1:PORT/, with the
# build's .br / .gz files as Content-Encoding (platform/web/serve_page.py).
#   bash scripts/web-serve.sh [PORT]     (default 8080; builds the page first if it is missing)
# docs/web.md tells how to open it on a phone instead.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${SB_WEB_BUILD_DIR:-$root/build/web}"
port="${1:-8080}"
if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "web-serve: the port must be a number from 1 to 65535, not '$port'" >&2
  exit 2
fi

if [ ! -f "$build/page/index.html" ] || [ ! -f "$build/page/sketchbloom.wasm" ] || [ ! -f "$build/page/sw.js" ]; then
  bash "$root/scripts/web-build.sh" "$build"
fi

python=python3
if [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; fi
echo "Open http://127.0.0.1:$port/ in a browser on this machine (Ctrl-C stops)."
exec "$python" "$root/platform/web/serve_page.py" --root "$build/page" --port "$port"
