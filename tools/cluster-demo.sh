#!/usr/bin/env bash
# Installs, builds and runs the scale-out set-up on loopback ports: one PostgreSQL, three zappservers on it
# and HAProxy in front of them; loads the demo data and runs batch loads through the balancer, then says
# how many logins each server served. --keep leaves it all running until Ctrl-C; --no-install skips
# tools/install-deps.sh and the build.
set -euo pipefail
cd "$(dirname "$0")/.."
keep=0
install=1
for argument in "$@"; do
    case "$argument" in
    --keep) keep=1 ;;
    --no-install) install=0 ;;
    *) echo "cluster-demo.sh: unknown option $argument (--keep, --no-install)" >&2; exit 2 ;;
    esac
done
if [ "$install" = 1 ]; then
    bash tools/install-deps.sh
    bash tools/build.sh
fi

source tools/zappserver-process.sh
pg_bin=${ZM_PG_BIN:-/usr/lib/postgresql/15/bin}
servers=3
loads=6
work=$(mktemp -d)
chmod 755 "$work"
server_pids=()
balancer_pid=
as_postgres=()
if [ "$(id -u)" -eq 0 ]; then
    as_postgres=(runuser -u postgres --) # PostgreSQL refuses to run as root
fi

cleanup() {
    for pid in "${server_pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${server_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "$balancer_pid" ]; then
        kill -TERM "$balancer_pid" 2>/dev/null || true
        wait "$balancer_pid" 2>/dev/null || true
    fi
    if [ -f "$work/pg/postmaster.pid" ]; then
        "${as_postgres[@]}" "$pg_bin/pg_ctl" -D "$work/pg" -m fast -w stop >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# A port nobody listens on, on 127.0.0.1.
free_port() {
    local port
    for _ in $(seq 1 100); do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
    echo "cluster-demo.sh: no free port" >&2
    exit 1
}

secret() {
    head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16
}

# PostgreSQL: a cluster of its own, reached over TCP with a password.
pg_port=$(free_port)
pg_password=$(secret)
printf '%s\n' "$pg_password" >"$work/pwfile"
mkdir "$work/pg"
if [ "$(id -u)" -eq 0 ]; then
    chown postgres "$work/pg" "$work/pwfile"
fi
"${as_postgres[@]}" "$pg_bin/initdb" -D "$work/pg" -U zm --pwfile="$work/pwfile" --auth-local=trust \
    --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$work/initdb.log"
rm -f "$work/pwfile"
printf "listen_addresses = '127.0.0.1'\nport = %s\nunix_socket_directories = '%s'\n" "$pg_port" "$work/pg" \
    >>"$work/pg/postgresql.conf"
"${as_postgres[@]}" "$pg_bin/pg_ctl" -D "$work/pg" -l "$work/pg/server.log" -w start >/dev/null
PGPASSWORD=$pg_password "$pg_bin/createdb" -h 127.0.0.1 -p "$pg_port" -U zm zm

# The balancer reaches the servers from an address of its own, which they trust for its PROXY headers.
balancer_source=127.0.0.2
settings="$work/zappserver.ini"
cat >"$settings" <<INI
[BaseDatos]
driver=PG
server=127.0.0.1
port=$pg_port
database=zm
user=zm
password=$pg_password
[Servidor]
address=127.0.0.1
balancers=$balancer_source
INI
chmod 600 "$settings"

zadmin=build/zadmin/zadmin
from=$(date -d "$(date +%Y-%m-01) -1 month" +%Y-%m-%d)
to=$(date -d "$from +27 days" +%Y-%m-%d)
"$zadmin" --settings "$settings" init
"$zadmin" --settings "$settings" demo --employees 2000 --from "$from" --days 28 --errors 0 --warnings 0
password=$(secret)
printf '%s\n' "$password" | "$zadmin" --settings "$settings" user add DEMO --company 1 --password-stdin

server_lines=()
for i in $(seq 1 "$servers"); do
    port=$(free_port)
    if ! start_zappserver build/server/zappserver "$work/server$i.out" "$work/server$i.err" \
        --settings "$settings" --listen "127.0.0.1:$port"; then
        echo "cluster-demo.sh: zappserver $i did not start:" >&2
        cat "$work/server$i.err" >&2
        exit 1
    fi
    server_pids+=("$server_pid")
    server_lines+=("    server zap$i $address check send-proxy-v2 source $balancer_source")
done
server_pid= # stopped by cleanup, all of them

balancer_port=$(free_port)
servers_text=$(printf '%s\n' "${server_lines[@]}")
LISTEN="127.0.0.1:$balancer_port" STATS="$work/haproxy.sock" SERVERS="$servers_text" \
    perl -pe 's/\@(LISTEN|STATS|SERVERS)\@/$ENV{$1}/g' packaging/haproxy.cfg.in >"$work/haproxy.cfg"
haproxy -db -f "$work/haproxy.cfg" >"$work/haproxy.log" 2>&1 &
balancer_pid=$!
for _ in $(seq 1 100); do
    if build/server/zappserver --check "127.0.0.1:$balancer_port" >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
done

cat <<INFO
Cluster set up:
  PostgreSQL   127.0.0.1:$pg_port, database zm (company 1: 2000 employees, 28 days from $from)
  zappservers  $(sed -n 's/^listening on //p' "$work"/server*.out | tr '\n' ' ')
  balancer     127.0.0.1:$balancer_port (HAProxy)
  user         DEMO, company 1, password $password (shown only this once)
INFO

login=(--server "127.0.0.1:$balancer_port" --user DEMO --company 1 --password-stdin
    --from "$from" --to "$to" --ordinary 10 --overtime 11)
echo "Loading $from..$to $loads times through the balancer, one run after another:"
for i in $(seq 1 "$loads"); do
    status=0
    started=$(date +%s.%N)
    printf '%s\n' "$password" | build/host/zmenu --batch "${login[@]}" >"$work/load$i.log" 2>&1 || status=$?
    printf '  load %d: exit %d in %.1f s, %s\n' "$i" "$status" "$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')" \
        "$(tail -n1 "$work/load$i.log")"
done

echo "Two clerks loading the same period at once (if their runs overlap, the later is refused and told who runs it):"
pids=()
for i in 1 2; do
    printf '%s\n' "$password" | build/host/zmenu --batch "${login[@]}" >"$work/pair$i.log" 2>&1 &
    pids+=("$!")
done
for i in 1 2; do
    status=0
    wait "${pids[$((i - 1))]}" || status=$?
    echo "  clerk $i: exit $status, $(grep -m1 -o 'Ya se está cargando.*' "$work/pair$i.log" || tail -n1 "$work/pair$i.log")"
done

echo "Logins each server served:"
PGPASSWORD=$pg_password "$pg_bin/psql" -h 127.0.0.1 -p "$pg_port" -U zm -d zm -At -F ' ' -c \
    "SELECT s.RMT_SERV, s.NRO_PROC, COUNT(g.RMT_SESI) FROM GN_SERVI s LEFT JOIN GN_SESIO g
       ON g.RMT_SERV = s.RMT_SERV GROUP BY s.RMT_SERV, s.NRO_PROC ORDER BY s.NRO_PROC" |
    while read -r number pid count; do
        for i in $(seq 1 "$servers"); do
            if [ "${server_pids[$((i - 1))]}" = "$pid" ]; then
                echo "  server $i ($(sed -n 's/^listening on //p' "$work/server$i.out"), n.º $number): $count logins"
            fi
        done
    done

if [ "$keep" = 1 ]; then
    echo "All running; zmenu --server 127.0.0.1:$balancer_port logs in through the balancer. Ctrl-C stops it all."
    wait "$balancer_pid" || true
fi
