#!/usr/bin/env bash
# Peak resident memory of the game playing the whole catalogue once with the
# scripted player (sketchbloom --headless --autoplay <catalogue length>), on
# GLES 3 through llvmpipe and on the null renderer (SDL's dummy video driver
# has no GL, so the game falls back to it).
#   bench/memory/peak_memory.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/release}
game=$build/platform/desktop/sketchbloom
levels=$(/usr/bin/python3 -c "import json,sys; print(len(json.load(open(sys.argv[1]))['levels']))" \
  "$root/content/levels/catalogue.json")
/usr/bin/python3 - "$game" "$levels" <<'PY'
import os, subprocess, sys, tempfile, time
game, levels = sys.argv[1], sys.argv[2]
for label, driver in (("GLES 3 through llvmpipe", "offscreen"), ("null renderer", "dummy")):
    env = dict(os.environ, SDL_VIDEODRIVER=driver, SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    env.setdefault("LP_NUM_THREADS", "4")
    with tempfile.TemporaryDirectory() as out, open(os.path.join(out, "stdout.txt"), "w+") as log:
        start = time.time()
        child = subprocess.Popen([game, "--headless", "--autoplay", levels, "--out", out],
                                 env=env, stdout=log, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        log.seek(0)
        won = log.read().count(": won in ")
    print(f"{label}: peak resident memory {usage.ru_maxrss / 1024:.1f} MB; {won} of {levels} levels won in "
          f"{time.time() - start:.0f} s (exit status {os.waitstatus_to_exitcode(status)})")
PY
