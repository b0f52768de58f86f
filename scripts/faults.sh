#!/usr/bin/env bash
# Plays 5 levels headless with the scripted player (the game's own --autoplay)
# under each outside-service fault, through deployment settings made from
# content/config/deployment.json, and checks every run: all 5 levels won, no
# stall (each level within 15 s of game time of the fault-free run), and the
# analytics lines (records/analytics.jsonl) the fault should leave.
#   scripts/faults.sh [SCENARIO...]
# Scenarios: baseline ads_no_fill ads_display_fail analytics_never_answers
# analytics_unavailable remote_fetch_fails remote_throttled no_network
# SB_BUILD_DIR=<folder> builds elsewhere than build/release. The result table
# replaces the faults block of docs/benchmarks.md.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${SB_BUILD_DIR:-build/release}
scenarios=("$@")
if ((${#scenarios[@]} == 0)); then
  scenarios=(baseline ads_no_fill ads_display_fail analytics_never_answers analytics_unavailable
             remote_fetch_fails remote_throttled no_network)
fi
# The fault-free run is the yardstick for stalls.
if [[ " ${scenarios[*]} " != *" baseline "* ]]; then scenarios=(baseline "${scenarios[@]}"); fi

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target sketchbloom
game=$build/platform/desktop/sketchbloom
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# deployment.json for a scenario: the shipped settings with one change.
make_settings() {
  local scenario=$1 dir=$2
  mkdir -p "$dir"
  cp "$root/content/config/remote_config.json" "$dir/remote_config.json"
  /usr/bin/env python3 - "$root/content/config/deployment.json" "$dir/deployment.json" "$scenario" <<'PY'
import json, sys
settings = json.load(open(sys.argv[1]))
scenario = sys.argv[3]
test = settings["adMediation"]["testMode"]
if scenario == "ads_no_fill": test["fillRate"] = 0.0
elif scenario == "ads_display_fail": test["displayFailureRate"] = 1.0
elif scenario == "analytics_never_answers": settings["analytics"]["dependencyDelay"] = 3600
elif scenario == "analytics_unavailable": settings["analytics"]["dependencyStatus"] = "UnavailableMissing"
elif scenario == "remote_fetch_fails": settings["remoteConfig"]["file"] = "missing_remote_config.json"
elif scenario == "remote_throttled": settings["remoteConfig"]["throttled"] = True
elif scenario == "no_network": settings["network"]["reachability"] = "none"
json.dump(settings, open(sys.argv[2], "w"), indent=2)
PY
}

run_one() {
  local s=$1 dir=$work/$1
  make_settings "$s" "$dir/config"
  local start rc=0
  start=$(date +%s)
  env -u DISPLAY LP_NUM_THREADS=2 timeout 900 "$game" --headless --autoplay 5 --out "$dir/out" \
    --deployment "$dir/config/deployment.json" >"$dir/stdout.txt" 2>"$dir/stderr.txt" || rc=$?
  echo "$rc $(( $(date +%s) - start ))" >"$dir/status.txt"
}

pids=()
for s in "${scenarios[@]}"; do
  run_one "$s" &
  pids+=($!)
  if ((${#pids[@]} >= 4)); then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done
wait

set +e
table=$(/usr/bin/env python3 - "$work" "${scenarios[@]}" <<'PY'
import json, os, re, sys
work, scenarios = sys.argv[1], sys.argv[2:]

def load(s):
    d = os.path.join(work, s)
    rc, seconds = open(os.path.join(d, "status.txt")).read().split()
    out = open(os.path.join(d, "stdout.txt")).read()
    err = open(os.path.join(d, "stderr.txt")).read()
    levels = [(int(m[0]), float(m[1])) for m in re.findall(r"level (\d+): won in \d+ frames, ([\d.]+) s", out)]
    events = []
    path = os.path.join(d, "out", "records", "analytics.jsonl")
    if os.path.exists(path):
        for line in open(path):
            if line.strip():
                events.append(json.loads(line))
    return {"rc": int(rc), "wall": int(seconds), "levels": levels, "events": events, "log": err, "out": out}

runs = {s: load(s) for s in scenarios}
base = dict(runs["baseline"]["levels"])

def named(run, name):
    return [e["parameters"] for e in run["events"] if e["kind"] == "event" and e["name"] == name]

def level_lines_ok(run, problems):
    finishes = [p["level"] for p in named(run, "level_status") if p["action_name"] == "_finish"]
    starts = [p["level"] for p in named(run, "level_status") if p["action_name"] == "_start"]
    if finishes != ["1", "2", "3", "4", "5"]: problems.append(f"level finishes {finishes}")
    if not {"2", "3", "4", "5"} <= set(starts): problems.append(f"level starts {starts}")

def ad_status(run):
    return [p for p in named(run, "ad_status") if p["action_name"] == "_force_ads"]

def interstitial_paid(run):
    return [p for p in named(run, "paid_ad_impression") if p["ad_format"] == "Interstitial"]

def check(s, run):
    problems = []
    won = [l for l, _ in run["levels"]]
    if run["rc"] != 0 or len(won) != 5:
        problems.append(f"exit {run['rc']}, won {len(won)} of 5")
    for level, seconds in run["levels"]:
        if level in base and seconds > base[level] + 15.0:
            problems.append(f"level {level} took {seconds:.1f} s (fault-free {base[level]:.1f} s)")
    ads = ad_status(run)
    if s in ("baseline", "remote_fetch_fails", "remote_throttled"):
        level_lines_ok(run, problems)
        if not any(a["status_result"] == "_succeed" and a["status_Ad_position"] == "next_level" for a in ads):
            problems.append("no interstitial shown at next_level")
        if not interstitial_paid(run): problems.append("no paid interstitial impression")
        if not named(run, "fs_forced_ads_1"): problems.append("no fs_forced_ads_1")
    if s in ("ads_no_fill", "ads_display_fail", "no_network"):
        level_lines_ok(run, problems)
        internet = "_no" if s == "no_network" else "_yes"
        if not ads: problems.append("no ad status event")
        if any(a["status_result"] != "_fail" or a["status_internet"] != internet for a in ads):
            problems.append(f"ad status other than _fail/{internet}: {ads}")
        if interstitial_paid(run) or any(e["name"].startswith("fs_forced_ads") for e in run["events"]):
            problems.append("an interstitial counted as shown")
    if s in ("ads_no_fill", "no_network") and named(run, "paid_ad_impression"):
        problems.append("a paid impression without any advertisement filled")
    if s.startswith("analytics_"):
        sent = [e for e in run["events"] if e["kind"] in ("event", "user_property")]
        if sent: problems.append(f"{len(sent)} analytics lines sent though the service never became ready")
        if "RemoteConfig configured and ready!" in run["log"]:
            problems.append("remote configuration started without analytics")
    expected_log = {"remote_fetch_fails": "Fetch failed for unknown reason",
                    "remote_throttled": "Fetch throttled until",
                    "no_network": "Fetch failed for unknown reason"}.get(s)
    if expected_log and expected_log not in run["log"]:
        problems.append(f'log lacks "{expected_log}"')
    return problems

failed = False
print("| scenario | levels won | game seconds per level | wall s | analytics lines | ad status events | result |")
print("|---|---|---|---|---|---|---|")
for s in scenarios:
    run = runs[s]
    problems = check(s, run)
    failed = failed or bool(problems)
    ads = ad_status(run)
    ad_text = ", ".join(f"{a['status_result']}/{a['status_internet']}" for a in ads) or "none"
    secs = " ".join(f"{sec:.1f}" for _, sec in run["levels"])
    result = "pass" if not problems else "FAIL: " + "; ".join(problems)
    print(f"| {s} | {len(run['levels'])} | {secs} | {run['wall']} | {len(run['events'])} | {ad_text} | {result} |")
sys.exit(1 if failed else 0)
PY
)
rc=$?
set -e
echo "$table"
block="Last run $(date -u +%Y-%m-%d), command \`scripts/faults.sh\`:"$'\n\n'"$table"
/usr/bin/env python3 - "$block" <<'PY'
import re, sys, pathlib
doc = pathlib.Path("docs/benchmarks.md")
if doc.exists():
    text = doc.read_text()
    new = "<!-- faults:begin -->\n" + sys.argv[1] + "\n<!-- faults:end -->"
    text, n = re.subn(r"<!-- faults:begin -->.*?<!-- faults:end -->", lambda m: new, text, flags=re.S)
    if n: doc.write_text(text)
PY
exit $rc
