#!/usr/bin/env bash
# A private, throw-away PostgreSQL 15 cluster for the tests and the demo.
#
#   pg-cluster.sh start ENVFILE [tls|plain]   create and start a cluster; write its VX_PG_* values
#                                             (and the launcher's VX_SERVER_TLS_* and
#                                             VX_SERVER_ALLOWED_HOSTS overrides) to ENVFILE
#   pg-cluster.sh stop ENVFILE                stop the cluster named in ENVFILE and remove its folder
#   pg-cluster.sh pooler-start ENVFILE [POOL_SIZE]
#                                 start PgBouncer in front of that cluster (TLS towards the
#                                 launchers and the server when the cluster has it); adds VX_PGB_*
#   pg-cluster.sh pooler-restart ENVFILE
#                                 stop the pooler (after the transactions in flight) and start it
#                                 again on the same port
#   pg-cluster.sh pooler-stop ENVFILE
#
# The cluster lives in a fresh temp folder (VX_PG_DATA), listens on 127.0.0.1 only, on a free
# port, and asks every client for a password (scram). The superuser password is random per
# start. The server refuses to run as root, so as root everything runs as the postgres account.
#
# tls (the default): the cluster accepts TLS connections only. A private authority made for this
# cluster signs its certificate (localhost and 127.0.0.1); VX_PG_CA_FILE names the authority and
# the launcher verifies against it (VX_SERVER_TLS_MODE=verify-full, VX_SERVER_CA_FILE). VX_PG_TLS_DIR
# also holds, for the refusal tests, another authority (other-ca.crt) with a certificate of its own
# for this host (other.crt/.key), and a certificate of the right authority for another host name
# (wrong-host.crt/.key). plain: no TLS at all (VX_SERVER_TLS_MODE=disable).
set -euo pipefail

PG_BIN="${PG_BIN:-/usr/lib/postgresql/15/bin}"
ADMIN_USER="vx_admin"

PGBOUNCER="${PGBOUNCER:-/usr/sbin/pgbouncer}"

usage() {
  echo "usage: $0 start ENVFILE [tls|plain] | stop ENVFILE | pooler-start ENVFILE [POOL_SIZE] |" \
       "pooler-restart ENVFILE | pooler-stop ENVFILE" >&2
  exit 2
}
[ $# -ge 2 ] && [ $# -le 3 ] || usage
ACTION="$1"
ENVFILE="$2"
TLS=tls POOL_SIZE=20
if [ "$ACTION" = pooler-start ]; then POOL_SIZE="${3:-20}"; else TLS="${3:-tls}"; fi
case "$TLS" in tls|plain) ;; *) usage ;; esac
case "$POOL_SIZE" in ''|*[!0-9]*) usage ;; esac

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

# The private authority and the certificates of the test clusters (issue, make_tls).
# shellcheck source=scripts/pg-tls.sh
. "$(dirname "${BASH_SOURCE[0]}")/pg-tls.sh"
# shellcheck source=scripts/pg-pooler.sh
. "$(dirname "${BASH_SOURCE[0]}")/pg-pooler.sh"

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

  local tls_lines=""
  if [ "$TLS" = tls ]; then
    if [ -n "${VX_PG_TLS_FROM:-}" ]; then
      # Another cluster's authority and certificates: one ca_file serves both.
      mkdir -p "$folder/tls" && cp "$VX_PG_TLS_FROM"/*.crt "$VX_PG_TLS_FROM"/*.key "$folder/tls/"
    else
      make_tls "$folder/tls"
    fi
    # The server reads its key only when the key belongs to it and nobody else can read it.
    cp "$folder/tls/server.crt" "$folder/tls/server.key" "$folder/data/"
    [ ${#RUN_AS[@]} -eq 0 ] || chown postgres: "$folder/data/server.key" "$folder/data/server.crt"
    chmod 600 "$folder/data/server.key"
    chmod 755 "$folder/tls"
    tls_lines="ssl = on
ssl_cert_file = 'server.crt'
ssl_key_file = 'server.key'"
    # TCP clients must speak TLS; the local socket (pg_ctl, maintenance) stays as initdb made it.
    as_owner sed -i 's/^host\([[:space:]]\)/hostssl\1/' "$folder/data/pg_hba.conf"
  fi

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
$tls_lines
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
VX_SERVER_ALLOWED_HOSTS="127.0.0.1 localhost"
EOF
  if [ "$TLS" = tls ]; then
    cat <<EOF
VX_PG_TLS_MODE=verify-full
VX_PG_TLS_DIR=$folder/tls
VX_PG_CA_FILE=$folder/tls/ca.crt
VX_SERVER_TLS_MODE=verify-full
VX_SERVER_CA_FILE=$folder/tls/ca.crt
EOF
  else
    cat <<EOF
VX_PG_TLS_MODE=disable
VX_SERVER_TLS_MODE=disable
EOF
  fi >>"$ENVFILE"
  )
  local how="no TLS"
  [ "$TLS" = plain ] || how="TLS only, authority $folder/tls/ca.crt"
  echo "pg-cluster: PostgreSQL listening on 127.0.0.1:$port (pid $pid, folder $folder, $how)"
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
  pooler_halt "$VX_PG_DATA/pgbouncer"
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

# --- PgBouncer in front of the cluster (scripts/pg-pooler.sh) -------------------------------

load_env() {
  [ -f "$ENVFILE" ] || { echo "pg-cluster: no such file $ENVFILE" >&2; exit 1; }
  # shellcheck disable=SC1090
  . "$ENVFILE"
  case "${VX_PG_DATA:-}" in
    /tmp/vx-pg.*) ;;
    *) echo "pg-cluster: $ENVFILE names no cluster of this script" >&2; exit 1 ;;
  esac
}

pooler_start() {
  local VX_PG_DATA="" VX_PG_PORT="" VX_PG_ADMIN_USER="" VX_PG_ADMIN_PASSWORD="" VX_PGB_PORT=""
  load_env
  VX_PGB_PORT="$(pooler_create "$VX_PG_DATA/pgbouncer" "$VX_PG_DATA" "$VX_PG_PORT" "$POOL_SIZE" \
    "$VX_PG_ADMIN_USER" "$VX_PG_ADMIN_PASSWORD")" || exit 1
  local tmp
  tmp="$(mktemp "$ENVFILE.XXXXXX")"
  grep -v '^VX_PGB_' "$ENVFILE" >"$tmp" || true
  printf 'VX_PGB_PORT=%s\nVX_PGB_POOL_SIZE=%s\n' "$VX_PGB_PORT" "$POOL_SIZE" >>"$tmp"
  chmod 600 "$tmp"
  mv "$tmp" "$ENVFILE"
  echo "pg-cluster: PgBouncer on 127.0.0.1:$VX_PGB_PORT in front of port $VX_PG_PORT" \
       "(transaction pooling, at most $POOL_SIZE server connections per database)"
}

pooler_restart() {
  local VX_PG_DATA="" VX_PGB_PORT=""
  load_env
  [ -n "$VX_PGB_PORT" ] || { echo "pg-cluster: no pooler was started for $ENVFILE" >&2; exit 1; }
  pooler_halt "$VX_PG_DATA/pgbouncer"
  local _
  for _ in $(seq 1 50); do
    if pooler_launch "$VX_PG_DATA/pgbouncer" "$VX_PGB_PORT"; then
      echo "pg-cluster: PgBouncer restarted on port $VX_PGB_PORT"
      return 0
    fi
    sleep 0.1  # the old socket may linger for a moment
  done
  cat "$VX_PG_DATA/pgbouncer/start.log" >&2 2>/dev/null || true
  exit 1
}

pooler_stop() {
  local VX_PG_DATA=""
  load_env
  pooler_halt "$VX_PG_DATA/pgbouncer"
  echo "pg-cluster: PgBouncer stopped"
}

case "$ACTION" in
  start) start ;;
  stop) stop ;;
  pooler-start) pooler_start ;;
  pooler-restart) pooler_restart ;;
  pooler-stop) pooler_stop ;;
  *) usage ;;
esac
