#!/usr/bin/env bash
# A highly available PostgreSQL 15 service on this machine, for the failover test, the
# failover storm and the Cloud demo: a pg_auto_failover monitor, a primary and a synchronous
# standby. When the primary dies the monitor promotes the standby by itself; the launchers
# name both nodes (Data Source and Failover Partner) and libpq takes whichever accepts writes.
#
#   pg-ha.sh start ENVFILE [tls|plain]  create and start monitor, primary and standby; write the
#                                       VX_PG_* values of the primary (vx-admin provisions there),
#                                       VX_PGHA_* and the launcher's VX_SERVER_TLS_* overrides to ENVFILE
#   pg-ha.sh stop ENVFILE               stop everything named in ENVFILE and remove its folder
#   pg-ha.sh primary ENVFILE            print the port of the node that accepts writes now
#   pg-ha.sh kill-primary ENVFILE       SIGKILL the primary's postmaster (the fault of the tests);
#                                       prints the port it had
#   pg-ha.sh primary-pid ENVFILE        print the primary's port and its postmaster's pid
#   pg-ha.sh wait-primary ENVFILE PORT SECONDS
#                                       wait until the node on PORT accepts writes
#   pg-ha.sh pooler-start ENVFILE [POOL_SIZE]
#                                       two PgBouncers that follow the primary (VX_PGHA_POOLER1/2_PORT)
#
# Why pg_auto_failover and not Patroni with etcd: it is one Debian package of the same
# PostgreSQL major version (postgresql-15-auto-failover), its monitor is itself a PostgreSQL
# instance, so nothing new is learnt or run (no Python stack, no three-member etcd quorum), and
# its state machine only promotes a standby that was synchronous, so an acknowledged commit is
# on the new primary. Patroni is the better tool for many nodes and a DCS already run; for one
# primary and one standby per server it is more machinery for the same promise.
#
# Everything listens on 127.0.0.1 only, on free ports, in one temp folder (VX_PG_DATA). Every TCP
# client, pg_auto_failover's own (monitor, replication) included, logs in with scram; their
# passwords are random per start and reach pg_autoctl through a password file, never a command
# line. tls (the default) uses the authority of scripts/pg-tls.sh, as pg-cluster.sh does, with
# verify-full on every link (launcher, nodes to the monitor, standby to primary, pooler to node).
set -euo pipefail

PG_BIN="${PG_BIN:-/usr/lib/postgresql/15/bin}"
PG_AUTOCTL="${PG_AUTOCTL:-/usr/bin/pg_autoctl}"
PGBOUNCER="${PGBOUNCER:-/usr/sbin/pgbouncer}"
ADMIN_USER="vx_admin"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/pg-tls.sh
. "$HERE/pg-tls.sh"
# shellcheck source=scripts/pg-pooler.sh
. "$HERE/pg-pooler.sh"

usage() {
  echo "usage: $0 start ENVFILE [tls|plain] | stop ENVFILE | primary ENVFILE | kill-primary ENVFILE | primary-pid ENVFILE |" \
       "wait-primary ENVFILE PORT SECONDS | pooler-start ENVFILE [POOL_SIZE]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
ACTION="$1" ENVFILE="$2"
shift 2

if [ "$(id -u)" -eq 0 ]; then RUN_AS=(runuser -u postgres --); else RUN_AS=(); fi
as_owner() { "${RUN_AS[@]}" "$@"; }

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    port_in_use "$port" || { echo "$port"; return 0; }
  done
  return 1
}

load_env() {
  [ -f "$ENVFILE" ] || { echo "pg-ha: no such file $ENVFILE" >&2; exit 1; }
  # shellcheck disable=SC1090
  . "$ENVFILE"
  case "${VX_PG_DATA:-}" in
    /tmp/vx-pgha.*) ;;
    *) echo "pg-ha: $ENVFILE names no cluster of this script" >&2; exit 1 ;;
  esac
}

# pg_autoctl and the servers it starts find the internal passwords here and reach the local
# servers through the folder's socket. Its pid files go to the folder too: the caller's own
# XDG_RUNTIME_DIR (run-demo.sh makes a private one) is closed to the nodes' owner.
autoctl_env=()
set_autoctl_env() {  # folder
  autoctl_env=(env PGPASSFILE="$1/pgpass" PGHOST="$1" XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/share"
               XDG_RUNTIME_DIR="$1/run")
}

autoctl() {  # folder, args...
  set_autoctl_env "$1"; shift
  as_owner "${autoctl_env[@]}" "$PG_AUTOCTL" "$@"
}

local_sql() {  # folder, port, database, statement: as the nodes' owner over the folder's socket
  as_owner "$PG_BIN/psql" -h "$1" -p "$2" -d "$3" -X -At -v ON_ERROR_STOP=1 -c "$4"
}

writable() {  # port -> 0 when that node accepts writes
  local folder="$VX_PG_DATA"
  [ "$(local_sql "$folder" "$1" postgres "SELECT NOT pg_is_in_recovery()" 2>/dev/null)" = t ]
}

ssl_args=()
ssl_setup() {  # folder, tls|plain
  if [ "$2" = tls ]; then
    ssl_args=(--ssl-mode verify-full --ssl-ca-file "$1/tls/ca.crt" --server-cert "$1/tls/server.crt"
              --server-key "$1/tls/server.key")
  else
    ssl_args=(--no-ssl)
  fi
}

# pg_auto_failover writes the rules for its own users; what initdb wrote for everybody else
# (trust on 127.0.0.1) gives way to scram, over TLS when the cluster has it.
harden_hba() {  # data folder, tls|plain
  local hba="$1/pg_hba.conf" kind=host
  [ "$2" = tls ] && kind=hostssl
  as_owner sed -i -E '/^(host|hostssl|hostnossl)[[:space:]]/ s/[[:space:]](trust|md5|password)[[:space:]]*$/ scram-sha-256/' "$hba"
  as_owner sed -i -E '/^host[[:space:]]+(all|replication)[[:space:]]+all[[:space:]]/d' "$hba"
  if [ "$2" = tls ]; then as_owner sed -i -E 's/^host([[:space:]])/hostssl\1/' "$hba"; fi
  printf '%s all all 127.0.0.1/32 scram-sha-256\n' "$kind" | as_owner tee -a "$hba" >/dev/null
}

# The server folder is made here rather than by pg_autoctl, whose initdb would trust every
# local TCP client until the rules are rewritten.
pre_init() {  # folder, data folder name
  as_owner "$PG_BIN/initdb" -D "$1/$2" --auth-local=peer --auth-host=scram-sha-256 -E UTF8 --no-locale --no-sync \
    >"$1/initdb-$2.log" 2>&1 || return 1
  # The owner's account works on the socket without a password; pg_auto_failover's own
  # users give theirs there too.
  as_owner sed -i -E 's/^local([[:space:]]+)all([[:space:]]+)all([[:space:]]+)peer/local all postgres peer\nlocal all all scram-sha-256/' \
    "$1/$2/pg_hba.conf"
  as_owner tee -a "$1/$2/postgresql.conf" >/dev/null <<EOF
# pg-ha.sh
unix_socket_directories = '$1'
listen_addresses = '127.0.0.1'
password_encryption = 'scram-sha-256'
lc_messages = 'C'
max_connections = 60
# A killed process loses nothing the kernel has; only a machine crash would need fsync. What
# the failover promises rests on synchronous replication, which pg_auto_failover sets.
fsync = off
EOF
}

start() {
  local tlsmode="${1:-tls}"
  case "$tlsmode" in tls|plain) ;; *) usage ;; esac
  [ -x "$PG_AUTOCTL" ] || { echo "pg_auto_failover is not installed ($PG_AUTOCTL): run scripts/install-deps.sh" >&2; exit 1; }
  local folder
  folder="$(mktemp -d /tmp/vx-pgha.XXXXXX)"
  chmod 755 "$folder"
  mkdir -p "$folder/config" "$folder/share" "$folder/run"
  if [ "$tlsmode" = tls ]; then
    if [ -n "${VX_PG_TLS_FROM:-}" ]; then
      mkdir -p "$folder/tls" && cp "$VX_PG_TLS_FROM"/*.crt "$VX_PG_TLS_FROM"/*.key "$folder/tls/"
    else
      make_tls "$folder/tls"
    fi
    chmod 755 "$folder/tls"
  fi
  [ ${#RUN_AS[@]} -eq 0 ] || chown -R postgres: "$folder"
  chmod 700 "$folder/config" "$folder/share" "$folder/run"

  local admin_pw monitor_pw repl_pw
  admin_pw="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  monitor_pw="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  repl_pw="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  (umask 077; printf '*:*:*:autoctl_node:%s\n*:*:*:pgautofailover_replicator:%s\n*:*:*:%s:%s\n' \
    "$monitor_pw" "$repl_pw" "$ADMIN_USER" "$admin_pw" >"$folder/pgpass")
  [ ${#RUN_AS[@]} -eq 0 ] || chown postgres: "$folder/pgpass"

  local pm p1 p2
  pm="$(free_port)"; p1="$(free_port)"; p2="$(free_port)"
  while [ "$p1" = "$pm" ]; do p1="$(free_port)"; done
  while [ "$p2" = "$pm" ] || [ "$p2" = "$p1" ]; do p2="$(free_port)"; done
  ssl_setup "$folder" "$tlsmode"
  local sslq="sslmode=disable"
  [ "$tlsmode" = tls ] && sslq="sslmode=verify-full&sslrootcert=$folder/tls/ca.crt"

  fail() {
    echo "pg-ha: $*" >&2
    tail -n 20 "$folder"/*.log >&2 2>/dev/null || true
    stop_folder "$folder" >/dev/null 2>&1
    exit 1
  }

  # The monitor; the primary's folder is made meanwhile.
  pre_init "$folder" node1 & local node1_init=$!
  pre_init "$folder" monitor || fail "initdb monitor"
  autoctl "$folder" create monitor --listen 127.0.0.1 --pgctl "$PG_BIN/pg_ctl" --pgdata "$folder/monitor" --pgport "$pm" --hostname 127.0.0.1 \
    --auth scram-sha-256 "${ssl_args[@]}" >"$folder/create-monitor.log" 2>&1 || fail "monitor not created"
  harden_hba "$folder/monitor" "$tlsmode"
  set_autoctl_env "$folder"
  as_owner setsid "${autoctl_env[@]}" "$PG_AUTOCTL" run --pgdata "$folder/monitor" >"$folder/monitor.log" 2>&1 </dev/null &
  wait_for 60 monitor_up "$folder" "$pm" || fail "monitor does not start"
  local_sql "$folder" "$pm" pg_auto_failover "ALTER USER autoctl_node PASSWORD '$monitor_pw'" >/dev/null
  local monitor_uri="postgres://autoctl_node@127.0.0.1:$pm/pg_auto_failover?$sslq"

  # The primary, then the standby, each run by its keeper.
  local n port
  wait "$node1_init" || fail "initdb node1"
  for n in 1 2; do
    port="$p1"; [ "$n" = 2 ] && port="$p2"
    autoctl "$folder" create postgres --pgctl "$PG_BIN/pg_ctl" --pgdata "$folder/node$n" --pgport "$port" --hostname 127.0.0.1 \
      --name "node$n" --listen 127.0.0.1 --monitor "$monitor_uri" --auth scram-sha-256 "${ssl_args[@]}" \
      --dbname postgres >"$folder/create-node$n.log" 2>&1 || fail "node$n not created"
    # The standby is a copy of the primary: its rules come with it.
    [ "$n" = 1 ] && harden_hba "$folder/node1" "$tlsmode"
    set_autoctl_env "$folder"
    as_owner setsid "${autoctl_env[@]}" "$PG_AUTOCTL" run --pgdata "$folder/node$n" >"$folder/node$n.log" 2>&1 </dev/null &
    if [ "$n" = 1 ]; then
      wait_for 90 node_state "$folder" "$pm" node1 single || fail "node1 does not start"
      wait_for 30 monitor_up "$folder" "$p1" postgres || fail "node1 does not answer"
      local_sql "$folder" "$p1" postgres \
        "ALTER USER pgautofailover_replicator PASSWORD '$repl_pw';
         CREATE ROLE $ADMIN_USER SUPERUSER LOGIN PASSWORD '$admin_pw';
         SELECT pg_reload_conf()" >/dev/null || fail "node1 roles"
    fi
  done
  wait_for 120 node_state "$folder" "$pm" node2 secondary || fail "node2 does not become a synchronous standby"
  wait_for 60 node_state "$folder" "$pm" node1 primary || fail "node1 is no primary"

  local pid
  pid="$(head -n 1 "$folder/node1/postmaster.pid")"
  mkdir -p "$(dirname "$ENVFILE")"
  (umask 077; {
    cat <<EOF
VX_PG_HOST=127.0.0.1
VX_PG_PORT=$p1
VX_PG_ADMIN_USER=$ADMIN_USER
VX_PG_ADMIN_PASSWORD=$admin_pw
VX_PG_DATA=$folder
VX_PG_PID=$pid
VX_PGHA_MONITOR_PORT=$pm
VX_PGHA_NODE1_PORT=$p1
VX_PGHA_NODE2_PORT=$p2
EOF
    if [ "$tlsmode" = tls ]; then
      cat <<EOF
VX_PG_TLS_MODE=verify-full
VX_PG_TLS_DIR=$folder/tls
VX_PG_CA_FILE=$folder/tls/ca.crt
VX_SERVER_TLS_MODE=verify-full
VX_SERVER_CA_FILE=$folder/tls/ca.crt
EOF
    else
      printf 'VX_PG_TLS_MODE=disable\nVX_SERVER_TLS_MODE=disable\n'
    fi
  } >"$ENVFILE")
  echo "pg-ha: primary 127.0.0.1:$p1, synchronous standby 127.0.0.1:$p2, monitor 127.0.0.1:$pm (folder $folder)"
}

wait_for() {  # seconds, check, args...: polls the check every 200 ms
  local limit=$(( $1 * 5 )); shift
  for _ in $(seq 1 "$limit"); do "$@" && return 0; sleep 0.2; done
  return 1
}

monitor_up() { local_sql "$1" "$2" "${3:-pg_auto_failover}" "SELECT 1" >/dev/null 2>&1; }

node_state() {  # folder, monitor port, node name, wanted state: reported and assigned by the monitor
  local line
  line="$(local_sql "$1" "$2" pg_auto_failover "SELECT reportedstate || '/' || goalstate FROM pgautofailover.node WHERE nodename = '$3'" 2>/dev/null)" || return 1
  [ "$line" = "$4/$4" ]
}

stop() {
  load_env
  stop_folder "$VX_PG_DATA"
  echo "pg-ha: stopped"
}

stop_folder() {
  local folder="$1" d pid
  # The follower leads its own process group: its monitor session goes with it.
  [ -f "$folder/follower.pid" ] && kill -TERM -- "-$(head -n 1 "$folder/follower.pid")" 2>/dev/null
  for d in "$folder"/pgbouncer*; do pooler_halt "$d"; done
  for d in node2 node1 monitor; do
    [ -d "$folder/$d" ] || continue
    autoctl "$folder" stop --pgdata "$folder/$d" --immediate >/dev/null 2>&1 || true
  done
  # The keepers stop their servers; whatever is left after 10 s is ended.
  for d in node2 node1 monitor; do
    for _ in $(seq 1 50); do
      [ -f "$folder/$d/postmaster.pid" ] || break
      pid="$(head -n1 "$folder/$d/postmaster.pid" 2>/dev/null || true)"
      [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
    [ -f "$folder/$d/postmaster.pid" ] && pid="$(head -n1 "$folder/$d/postmaster.pid" 2>/dev/null || true)" &&
      [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  done
  # A keeper that did not stop: the one run on this very folder.
  for pid in $(pgrep -f "^$PG_AUTOCTL run --pgdata $folder/" || true); do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$folder"
}

primary() {
  load_env
  local port
  for port in "$VX_PGHA_NODE1_PORT" "$VX_PGHA_NODE2_PORT"; do
    writable "$port" && { echo "$port"; return 0; }
  done
  echo "pg-ha: no node accepts writes" >&2
  return 1
}

primary_pid() {  # -> "port pid" of the primary's postmaster
  load_env
  local port node
  port="$(primary)" || exit 1
  node=node1; [ "$port" = "$VX_PGHA_NODE2_PORT" ] && node=node2
  echo "$port $(head -n 1 "$VX_PG_DATA/$node/postmaster.pid")"
}

kill_primary() {
  local port pid
  read -r port pid <<<"$(primary_pid)"
  [ -n "$pid" ] || exit 1
  kill -KILL "$pid"
  echo "$port"
}

wait_primary() {
  load_env
  local port="${1:?port}" seconds="${2:?seconds}"
  wait_for "$seconds" writable "$port"
}

# PgBouncer with the pair: two poolers (as on two machines), each sending its server
# connections to the node the monitor names primary. A follower asks the monitor every half
# second (over one session) and, when the primary changes, points both poolers at the new one
# and has them reload (PgBouncer then replaces its server connections). The launchers name the two poolers (Data
# Source and Failover Partner), so a dead pooler is passed over by libpq. A pooler in front of a
# dead node cannot stand aside by itself: it answers the login with an error, after which libpq
# tries no other host; hence the poolers follow the primary rather than sit one per node.
# The monitor promotes; the follower only reads its decision.
pooler_start() {
  load_env
  local pool="${1:-20}" folder="$VX_PG_DATA" n primary_port port
  case "$pool" in ''|*[!0-9]*) usage ;; esac
  primary_port="$(primary)" || exit 1
  local ports=()
  for n in 1 2; do
    port="$(pooler_create "$folder/pgbouncer$n" "$folder" "$primary_port" "$pool" \
      "$VX_PG_ADMIN_USER" "$VX_PG_ADMIN_PASSWORD")" || { echo "pg-ha: pooler $n does not start" >&2; exit 1; }
    ports+=("$port")
  done
  setsid bash "$HERE/pg-ha.sh" follow "$ENVFILE" "$primary_port" >>"$folder/follower.log" 2>&1 </dev/null &
  echo $! >"$folder/follower.pid"
  local tmp
  tmp="$(mktemp "$ENVFILE.XXXXXX")"
  grep -v '^VX_PGHA_POOLER' "$ENVFILE" >"$tmp" || true
  printf 'VX_PGHA_POOLER1_PORT=%s\nVX_PGHA_POOLER2_PORT=%s\n' "${ports[0]}" "${ports[1]}" >>"$tmp"
  chmod 600 "$tmp"
  mv "$tmp" "$ENVFILE"
  echo "pg-ha: PgBouncer on 127.0.0.1:${ports[0]} and 127.0.0.1:${ports[1]}, following the primary (now port $primary_port)"
}

# One session with the monitor for as long as the pair lives: a new connection every half
# second would cost the monitor a backend start each time, a tenth of a core on this machine.
follow() {  # current primary port
  load_env
  local folder="$VX_PG_DATA" current="$1" port n pid
  while [ -d "$folder" ]; do
    while read -r port; do
      [ -n "$port" ] && [ "$port" != "$current" ] || continue
      for n in 1 2; do
        as_owner sed -i -E "s/^(\* = host=127\.0\.0\.1 port=)[0-9]+/\1$port/" "$folder/pgbouncer$n/pgbouncer.ini"
        pid="$(head -n 1 "$folder/pgbouncer$n/pgbouncer.pid" 2>/dev/null)" && kill -HUP "$pid" 2>/dev/null
      done
      echo "$(date '+%F %T.%N') poolers follow the primary: port $current -> $port"
      current="$port"
    done < <(while [ -d "$folder" ]; do
               echo "SELECT primary_port FROM pgautofailover.get_primary('default', 0);"
               sleep 0.5
             done | as_owner "$PG_BIN/psql" -h "$folder" -p "$VX_PGHA_MONITOR_PORT" -d pg_auto_failover -X -At 2>/dev/null)
    sleep 0.5  # the session ended (the monitor restarted): a new one
  done
}

case "$ACTION" in
  start) start "$@" ;;
  stop) stop ;;
  primary) primary ;;
  kill-primary) kill_primary ;;
  primary-pid) primary_pid ;;
  wait-primary) wait_primary "$@" ;;
  pooler-start) pooler_start "$@" ;;
  follow) follow "$@" ;;
  *) usage ;;
esac
