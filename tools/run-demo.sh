#!/usr/bin/env bash
# Installs, builds and runs the main job on the embedded default. Pass --batch to force headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
batch=0
for argument in "$@"; do
    case "$argument" in
    --batch) batch=1 ;;
    *) echo "run-demo.sh: unknown option $argument (only --batch)" >&2; exit 2 ;;
    esac
done
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    batch=1
fi

# A fresh demo database for this run, with a user whose password exists only in this shell.
source tools/zappserver-process.sh
work=$(mktemp -d)
cleanup() {
    stop_zappserver || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP # so that the server stops on Ctrl-C too

database="$work/zappserver.sqlite"
from=$(date -d "$(date +%Y-%m-01) -1 month" +%Y-%m-%d)
zadmin=build/zadmin/zadmin
"$zadmin" --db "$database" init
"$zadmin" --db "$database" demo --employees 200 --from "$from" --days 28
password=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)
printf '%s\n' "$password" | "$zadmin" --db "$database" user add DEMO --company 1 --password-stdin

# Port 0: the server takes a free one and says which.
if ! start_zappserver build/server/zappserver "$work/server.out" "$work/server.err" \
    --db "$database" --listen 127.0.0.1:0; then
    echo "run-demo.sh: zappserver did not start:" >&2
    cat "$work/server.err" >&2
    exit 1
fi

cat <<INFO
Demo set up:
  database     $database (company 1, prototypes 10 and 11, 200 employees, 28 days from $from)
  zappserver   $address (stops when this script ends)
  user         DEMO, company 1, password $password (shown only this once)
To log in as another user, add one while the demo runs:
  printf '%s\n' 'NEW PASSWORD' | $zadmin --db $database user add OTHER --company 1 --password-stdin
and start build/host/zmenu without options: its login window asks for server, user, password and company.
INFO

login=(--server "$address" --user DEMO --company 1 --password-stdin)
if [ "$batch" = 1 ]; then
    # The whole process without a window over the demo's period; the run's error report, if any, stays.
    to=$(date -d "$from +27 days" +%Y-%m-%d)
    report=build/demo-errores.pdf
    echo "No display (or --batch): the hours process over $from..$to runs headless (zmenu --batch)."
    status=0
    printf '%s\n' "$password" | build/host/zmenu --batch "${login[@]}" --from "$from" --to "$to" \
        --ordinary 10 --overtime 11 --report "$report" || status=$?
    case "$status" in
    0) echo "The run ended without errors; its hours are in the payroll table NM_NOVHO." ;;
    5) echo "The run ended with verification warnings; its hours are in the payroll table NM_NOVHO and the warnings in $report." ;;
    1) echo "The run ended with errors (the demo's faulty rows), so nothing was published; the error report is $report." ;;
    4) echo "The run was cancelled with Ctrl-C; nothing was published." ;;
    *) echo "zmenu --batch could not run (exit $status)." >&2; exit "$status" ;;
    esac
else
    printf '%s\n' "$password" | build/host/zmenu "${login[@]}"
fi
