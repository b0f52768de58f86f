#!/usr/bin/env bash
# The scripted player's runs, end to end: their analytics go by HTTP to a
# ClickHouse server started here on 127.0.0.1 and free ports, and the report's
# funnel, made from the table's rows, equals the same funnel computed by
# ClickHouse. Also: the report reads an autoplay's own records folder.
#   clickhouse_e2e.sh GAME REPORT CONTENT_DIR
# Exits 77 (skipped) with a message when clickhouse-server is not installed.
set -euo pipefail
# Under scripts/sanitize.sh the preload is meant for the game (it keeps Mesa's
# driver loaded for LeakSanitizer); bash and python here run without it.
if [ -n "${LD_PRELOAD:-}" ]; then
  export SB_GAME_PRELOAD=$LD_PRELOAD
  unset LD_PRELOAD
  exec bash "$0" "$@"
fi
game=$1 report=$2 content=$3
work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Small frames of a big time step: the same play, a little of the time.
play() { # LEVELS OUT DEPLOYMENT
  env -u DISPLAY LD_PRELOAD="${SB_GAME_PRELOAD:-}" "$game" --headless --size 144x256 --dt 0.05 --autoplay "$1" --out "$2" --deployment "$3" \
    >"$2.log" 2>&1 || { echo "the game failed:"; tail -20 "$2.log"; exit 1; }
}
settings() { # OUT_DIR [COLLECTOR_URL]
  mkdir -p "$1"
  cp "$content/config/remote_config.json" "$1/"
  python3 - "$content/config/deployment.json" "$1/deployment.json" "${2:-}" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
if sys.argv[3]:
    s.setdefault("analytics", {})["collectorUrl"] = sys.argv[3]
    s["delivery"] = {"flushSeconds": 0.5}
json.dump(s, open(sys.argv[2], "w"), indent=2)
PY
}
funnel_of() { # REPORT_JSON -> "level started finished" lines
  python3 -c 'import json,sys
for l in json.load(open(sys.argv[1]))["levels"]:
    if l["started"] or l["finished"]: print(l["level"], l["started"], l["finished"])' "$1"
}

# 1. The report on an autoplay's own files (no collector).
settings "$work/local-config"
play 2 "$work/local" "$work/local-config/deployment.json"
"$report" --out "$work/local.html" --json "$work/local.json" "$work/local/records" >/dev/null
got=$(funnel_of "$work/local.json" | tr '\n' ';')
[ "$got" = "1 1 1;2 1 1;" ] || { echo "local funnel: expected '1 1 1;2 1 1;', got '$got'"; exit 1; }
grep -q "<svg" "$work/local.html"
echo "report of the local records: $got"

server=/usr/sbin/clickhouse-server
if [ ! -x "$server" ]; then
  echo "skipped: clickhouse-server is not installed (scripts/setup.sh installs it)"
  exit 77
fi

# 2. A ClickHouse server of our own, on free loopback ports.
start_server() {
  read -r http tcp < <(python3 -c 'import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
  ch=$work/ch
  mkdir -p "$ch/data" "$ch/tmp" "$ch/user_files" "$ch/log"
  cat >"$ch/config.xml" <<XML
<yandex>
  <logger><level>warning</level><log>$ch/log/server.log</log><errorlog>$ch/log/error.log</errorlog><console>0</console></logger>
  <listen_host>127.0.0.1</listen_host>
  <http_port>$http</http_port>
  <tcp_port>$tcp</tcp_port>
  <path>$ch/data/</path>
  <tmp_path>$ch/tmp/</tmp_path>
  <user_files_path>$ch/user_files/</user_files_path>
  <users_config>users.xml</users_config>
  <default_profile>default</default_profile>
  <default_database>default</default_database>
  <timezone>UTC</timezone>
  <mark_cache_size>5368709120</mark_cache_size>
</yandex>
XML
  cat >"$ch/users.xml" <<XML
<yandex>
  <profiles><default></default></profiles>
  <users><default><password></password><networks><ip>127.0.0.1</ip><ip>::1</ip></networks>
    <profile>default</profile><quota>default</quota></default></users>
  <quotas><default></default></quotas>
</yandex>
XML
  "$server" --config-file="$ch/config.xml" >"$ch/log/stdout.log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    if python3 -c "import urllib.request,sys; urllib.request.urlopen('http://127.0.0.1:$http/ping', timeout=1)" 2>/dev/null; then
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  return 1
}
start_server || start_server || { echo "clickhouse-server did not start:"; tail -5 "$work/ch/log/"*.log; exit 1; }

query() { # SQL [EXTRA_URL_PARAMETERS] -> the answer on stdout
  python3 - "http://127.0.0.1:$http/?output_format_json_quote_64bit_integers=0${2:-}" "$1" <<'PY'
import sys, urllib.request, urllib.error
try:
    print(urllib.request.urlopen(urllib.request.Request(sys.argv[1], data=sys.argv[2].encode()), timeout=30).read().decode(), end="")
except urllib.error.HTTPError as e:
    sys.exit("ClickHouse: %s %s" % (e.code, e.read().decode()))
PY
}
query "CREATE TABLE events (record_id String, session_id String, seq UInt64, time DateTime, user_id String,
  kind String, name String, parameters String) ENGINE = ReplacingMergeTree() ORDER BY record_id"

# 3. Three players (each autoplay is a new player) send to it.
url="http://127.0.0.1:$http/?query=INSERT%20INTO%20events%20FORMAT%20JSONEachRow&date_time_input_format=best_effort"
settings "$work/ch-config" "$url"
play 2 "$work/run1" "$work/ch-config/deployment.json"
play 2 "$work/run2" "$work/ch-config/deployment.json"
play 1 "$work/run3" "$work/ch-config/deployment.json"
for r in run1 run2 run3; do
  [ ! -e "$work/$r/records/analytics.jsonl" ] || { echo "$r wrote the local file despite the collector"; exit 1; }
done

# 4. The same figures, from ClickHouse (the documented queries) and from the report of its rows.
query "SELECT * FROM events FINAL ORDER BY session_id, seq FORMAT JSONEachRow" >"$work/export.jsonl"
"$report" --out "$work/report.html" --json "$work/report.json" "$work/export.jsonl" >/dev/null
grep -q "<svg" "$work/report.html"
queries="$(cd "$(dirname "$0")/../../.." && pwd)/tools/analytics-report/clickhouse-queries.sql"
python3 - "$queries" "$work/report.json" "http://127.0.0.1:$http/" <<'PY'
import json, sys, urllib.request, urllib.error
text = open(sys.argv[1]).read()
queries = {}
for part in text.split("-- name: ")[1:]:
    name, body = part.split("\n", 1)
    queries[name.strip()] = body
report = json.load(open(sys.argv[2]))

def rows(name):
    sql = queries[name] + " FORMAT JSONEachRow"
    url = sys.argv[3] + "?output_format_json_quote_64bit_integers=0"
    try:
        answer = urllib.request.urlopen(urllib.request.Request(url, data=sql.encode()), timeout=30).read().decode()
    except urllib.error.HTTPError as e:
        sys.exit("ClickHouse refused the %s query: %s" % (name, e.read().decode()))
    return [json.loads(l) for l in answer.splitlines() if l.strip()]

levels = report["levels"]
checks = {
    "funnel": ([(l["level"], l["started"], l["finished"]) for l in levels if l["started"] or l["finished"]],
               [(r["level"], r["started"], r["finished"]) for r in rows("funnel")]),
    "median_time": ([(l["level"], round(l["median_seconds"], 3)) for l in levels if l["median_seconds"] is not None],
                    [(r["level"], round(r["median_seconds"], 3)) for r in rows("median_time")]),
    "ads_revenue": ([(l["level"], l["ads_shown"], round(l["revenue"], 6)) for l in levels if l["ads_shown"] or l["revenue"]],
                    [(r["level"], r["ads_shown"], round(r["revenue"], 6)) for r in rows("ads_revenue")]),
    "sessions_per_player": (sorted((int(k), v) for k, v in report["sessions_per_player"].items()),
                            [(r["sessions"], r["players"]) for r in rows("sessions_per_player")]),
}
failed = False
for name, (ours, theirs) in checks.items():
    print("%s: report %s, ClickHouse %s" % (name, ours, theirs))
    if ours != theirs:
        print("  the %s figures differ" % name)
        failed = True
funnel = checks["funnel"][1]
if funnel != [(1, 3, 3), (2, 2, 2)]:
    print("expected 3 players through level 1 and 2 through level 2, got %s" % funnel)
    failed = True
if report["players"] != 3:
    print("expected 3 players, got %s" % report["players"])
    failed = True
sys.exit(1 if failed else 0)
PY
