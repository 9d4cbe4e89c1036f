#!/usr/bin/env bash
# A private, throw-away PostgreSQL 15 cluster for the tests and the demo.
#
#   pg-cluster.sh start ENVFILE   create and start a cluster; write its VX_PG_* values to ENVFILE
#   pg-cluster.sh stop ENVFILE    stop the cluster named in ENVFILE and remove its folder
#
# The cluster lives in a fresh temp folder (VX_PG_DATA), listens on 127.0.0.1 only, on a free
# port, and asks every client for a password (scram). The superuser password is random per
# start. The server refuses to run as root, so as root everything runs as the postgres account.
set -euo pipefail

PG_BIN="${PG_BIN:-/usr/lib/postgresql/15/bin}"
ADMIN_USER="vx_admin"

usage() { echo "usage: $0 start|stop ENVFILE" >&2; exit 2; }
[ $# -eq 2 ] || usage
ACTION="$1"
ENVFILE="$2"

if [ "$(id -u)" -eq 0 ]; then
  RUN_AS=(runuser -u postgres --)
else
  RUN_AS=()
fi
as_owner() { "${RUN_AS[@]}" "$@"; }

port_in_use() {
  # A connect that succeeds means someone listens there.
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start() {
  [ -x "$PG_BIN/initdb" ] || { echo "PostgreSQL 15 is not installed ($PG_BIN)" >&2; exit 1; }
  local folder password port pwfile
  folder="$(mktemp -d /tmp/vx-pg.XXXXXX)"
  chmod 700 "$folder"
  [ ${#RUN_AS[@]} -eq 0 ] || chown postgres: "$folder"

  password="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  pwfile="$folder/pwfile"
  (umask 077; printf '%s\n' "$password" >"$pwfile")
  [ ${#RUN_AS[@]} -eq 0 ] || chown postgres: "$pwfile"

  as_owner "$PG_BIN/initdb" -D "$folder/data" -U "$ADMIN_USER" --pwfile="$pwfile" \
    --auth=scram-sha-256 -E UTF8 --no-locale >"$folder/initdb.log" 2>&1 || {
      cat "$folder/initdb.log" >&2; rm -rf "$folder"; exit 1; }
  rm -f "$pwfile"

  local started=0 attempt
  for attempt in $(seq 1 20); do
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    port_in_use "$port" && continue
    as_owner tee "$folder/data/vx.conf" >/dev/null <<EOF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$folder'
password_encryption = 'scram-sha-256'
lc_messages = 'C'
max_connections = 60
fsync = off
synchronous_commit = off
full_page_writes = off
EOF
    grep -q "^include 'vx.conf'" "$folder/data/postgresql.conf" ||
      echo "include 'vx.conf'" | as_owner tee -a "$folder/data/postgresql.conf" >/dev/null
    if as_owner "$PG_BIN/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 start \
         >/dev/null 2>&1; then
      started=1
      break
    fi
    echo "pg-cluster: port $port refused (attempt $attempt), trying another" >&2
  done
  if [ "$started" -ne 1 ]; then
    cat "$folder/server.log" >&2 2>/dev/null || true
    rm -rf "$folder"
    exit 1
  fi

  local pid
  pid="$(head -n 1 "$folder/data/postmaster.pid")"
  mkdir -p "$(dirname "$ENVFILE")"
  (umask 077; cat >"$ENVFILE" <<EOF
VX_PG_HOST=127.0.0.1
VX_PG_PORT=$port
VX_PG_ADMIN_USER=$ADMIN_USER
VX_PG_ADMIN_PASSWORD=$password
VX_PG_DATA=$folder
VX_PG_PID=$pid
EOF
  )
  echo "pg-cluster: PostgreSQL listening on 127.0.0.1:$port (pid $pid, folder $folder)"
}

stop() {
  [ -f "$ENVFILE" ] || { echo "pg-cluster: no such file $ENVFILE" >&2; exit 1; }
  local VX_PG_DATA="" VX_PG_PID=""
  # shellcheck disable=SC1090
  . "$ENVFILE"
  case "$VX_PG_DATA" in
    /tmp/vx-pg.*) ;;
    *) echo "pg-cluster: refusing to remove unexpected folder '$VX_PG_DATA'" >&2; exit 1 ;;
  esac
  if [ -d "$VX_PG_DATA/data" ]; then
    as_owner "$PG_BIN/pg_ctl" -D "$VX_PG_DATA/data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
  fi
  if [ -n "$VX_PG_PID" ] && kill -0 "$VX_PG_PID" 2>/dev/null; then
    kill -TERM "$VX_PG_PID" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$VX_PG_PID" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$VX_PG_PID" 2>/dev/null && kill -KILL "$VX_PG_PID" 2>/dev/null || true
  fi
  rm -rf "$VX_PG_DATA"
  echo "pg-cluster: stopped"
}

case "$ACTION" in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
