# shellcheck shell=bash
# Sourced by pg-cluster.sh and pg-ha.sh: PgBouncer in front of a test cluster. The sourcing
# script provides PGBOUNCER, RUN_AS, as_owner and port_in_use.
#
# Transaction pooling: the launcher keeps its two connections open for a whole login (and
# while the user answers a question), but sends only autocommit statements or short explicit
# transactions, no named prepared statements, and no session state after the start-up
# packet. The session options it asks for there (DateStyle, lock_timeout) are set on every
# server connection by the pooler instead, so one server connection serves any client
# between two transactions.
#
# Clients authenticate with scram against the server's own verifiers (auth_query as the
# cluster's superuser, which runs under the same account as the server anyway); the pooler
# then logs into the server with the client's scram keys, so it holds no login's password.

pooler_pid() {  # pooler folder -> pid of its running pooler
  local pidfile="$1/pgbouncer.pid" pid
  [ -f "$pidfile" ] || return 1
  pid="$(head -n 1 "$pidfile" 2>/dev/null)"
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && echo "$pid"
}

# SIGINT is the pooler's safe shutdown: it lets the transactions in flight finish, so no
# client loses the answer to a statement the server carried out.
pooler_halt() {  # pooler folder
  local pid
  pid="$(pooler_pid "$1")" || return 0
  kill -INT "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
}

pooler_launch() {  # pooler folder, port -> 0 once it listens
  local dir="$1" port="$2"
  as_owner "$PGBOUNCER" -d -q "$dir/pgbouncer.ini" </dev/null >>"$dir/start.log" 2>&1 || return 1
  for _ in $(seq 1 100); do
    port_in_use "$port" && return 0
    sleep 0.05
  done
  return 1
}

# Writes the pooler's folder and starts it on a free port, which it prints. A cluster folder
# with TLS (tls/server.crt) gets it on both sides of the pooler: the launchers verify the pooler
# with the cluster's authority (its certificate names 127.0.0.1 and localhost), and the pooler
# verifies the server. pg-ha.sh's follower re-points the "* = host=127.0.0.1 port=" line.
pooler_create() {  # pooler folder, cluster folder, server port, pool size, admin user, admin password
  [ -x "$PGBOUNCER" ] || { echo "PgBouncer is not installed ($PGBOUNCER)" >&2; return 1; }
  local dir="$1" folder="$2" server_port="$3" pool="$4" user="$5" password="$6"
  if pooler_pid "$dir" >/dev/null; then echo "a pooler already runs in $dir" >&2; return 1; fi
  mkdir -p "$dir"
  chmod 700 "$dir"
  # Only the auth_query login needs a password here; the file is readable by its owner only.
  (umask 077; printf '"%s" "%s"\n' "$user" "$password" >"$dir/userlist.txt")
  local tls_lines=""
  if [ -f "$folder/tls/server.crt" ]; then
    cp "$folder/tls/server.crt" "$folder/tls/server.key" "$folder/tls/ca.crt" "$dir/"
    chmod 600 "$dir/server.key"
    tls_lines="client_tls_sslmode = require
client_tls_cert_file = $dir/server.crt
client_tls_key_file = $dir/server.key
server_tls_sslmode = verify-full
server_tls_ca_file = $dir/ca.crt"
  fi
  # The launcher's engine asks for lock_timeout = its connect time-out (15 s).
  local lock_ms=15000 port attempt
  for attempt in $(seq 1 20); do
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    port_in_use "$port" && continue
    (umask 077; cat >"$dir/pgbouncer.ini" <<EOF
[databases]
* = host=127.0.0.1 port=$server_port datestyle=ISO,DMY connect_query='SET lock_timeout = $lock_ms'

[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
auth_type = scram-sha-256
auth_file = $dir/userlist.txt
auth_user = $user
auth_query = SELECT usename, passwd FROM pg_shadow WHERE usename = \$1
pool_mode = transaction
default_pool_size = $pool
max_db_connections = $pool
min_pool_size = 0
reserve_pool_size = 0
max_client_conn = 4000
ignore_startup_parameters = options
server_login_retry = 1
query_wait_timeout = 15
log_connections = 0
log_disconnections = 0
logfile = $dir/pgbouncer.log
pidfile = $dir/pgbouncer.pid
$tls_lines
EOF
    )
    [ ${#RUN_AS[@]} -eq 0 ] || chown -R postgres: "$dir"
    if pooler_launch "$dir" "$port"; then
      echo "$port"
      return 0
    fi
    pooler_halt "$dir"
    echo "pooler port $port refused (attempt $attempt), trying another" >&2
  done
  cat "$dir/start.log" "$dir/pgbouncer.log" >&2 2>/dev/null || true
  return 1
}
