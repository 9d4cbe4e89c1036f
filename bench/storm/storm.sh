#!/usr/bin/env bash
# A morning login storm on the Cloud deployment: N simulated workstations, each its own
# process with its own machine id (so its own workstation tag), run the launcher's real
# Cloud login path L times each, all released at once. Reports logins per second, the
# median and 99th-percentile login time, failures by kind and the peak number of server
# backends (polled on the server every 50 ms).
#
#   storm.sh BUILD_DIR [--scenario pooled|direct|fault|ha|failover] [--workstations N] [--logins L]
#            [--pool P] [--spread S] [--max-retries R] [--goals] [--figures FILE] [--baseline FILE]
#            [--keep DIR]   (a run that misses a goal keeps its workstations' folders and logs there)
#
#   pooled  the launchers reach the server through PgBouncer (P server connections per
#           database); with --goals the run fails unless: all logins in <= 60 s, none
#           failed, p99 <= 1.5 s, backends never above the pool bound
#   direct  the launchers reach the server itself (max_connections 60); figures only
#   fault   as pooled, and the pooler is restarted when 40% of the logins are done:
#           every login must complete and the access log must hold one row per login
#   ha      as pooled, on a highly available pair (scripts/pg-ha.sh: pg_auto_failover, a
#           synchronous standby) behind two poolers that follow the primary; the launchers name
#           both poolers (server and failover partner); with --goals and --baseline (the
#           --figures FILE of a pooled run) the median login may be at most 1.25x the pooled one
#   failover  as ha, and the primary's postmaster is killed (SIGKILL) when half of the logins
#           are done; with --goals: none failed, no access-log row of a login told it succeeded
#           lost, none doubled, logins flowing again within 30 s (a row on the new primary, and
#           no pause in completed logins longer than that)
#
# Each workstation spaces its logins S/L seconds apart from a random phase (S = 50: about
# 1,000 logins in 50 s, the load of the goal); --spread 0 runs every workstation's logins
# back to back from the same instant (the burst: 200 logins at once, then as fast as the
# machine allows).
#
# Starts its own private cluster (scripts/pg-cluster.sh, or scripts/pg-ha.sh) and removes it at
# the end. Workstations answer a retry question Yes after a 300 ms pause, at most R times per
# login (3; 20 in the fault scenario, 60 in the failover one), then No; after a refusal without a
# message they press "Entrar" again (at most 3 times).
set -uo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:?usage: storm.sh BUILD_DIR [options]}"; shift
BUILD="$(cd "$BUILD" && pwd)"
SCENARIO=pooled N=200 L=5 POOL=10 GOALS=0 RETRIES="" SPREAD=50 FIGURES="" BASELINE="" KEEP=""
while [ $# -gt 0 ]; do
  case "$1" in
    --scenario) SCENARIO="$2"; shift 2 ;;
    --workstations) N="$2"; shift 2 ;;
    --logins) L="$2"; shift 2 ;;
    --pool) POOL="$2"; shift 2 ;;
    --max-retries) RETRIES="$2"; shift 2 ;;
    --spread) SPREAD="$2"; shift 2 ;;
    --goals) GOALS=1; shift ;;
    --figures) FIGURES="$2"; shift 2 ;;
    --baseline) BASELINE="$2"; shift 2 ;;
    --keep) KEEP="$2"; shift 2 ;;
    *) echo "storm: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$SCENARIO" in pooled|direct|fault|ha|failover) ;; *) echo "storm: unknown scenario $SCENARIO" >&2; exit 2 ;; esac
if [ -z "$RETRIES" ]; then
  case "$SCENARIO" in fault) RETRIES=20 ;; failover) RETRIES=60 ;; *) RETRIES=3 ;; esac
fi
HA=0
case "$SCENARIO" in ha|failover) HA=1 ;; esac
CLUSTER="$ROOT/scripts/pg-cluster.sh"
[ "$HA" -eq 0 ] || CLUSTER="$ROOT/scripts/pg-ha.sh"

VXA="$BUILD/tools/vx-admin"
WS_EXE="$BUILD/bench/storm/vx_storm_workstation"
for f in "$VXA" "$WS_EXE"; do [ -x "$f" ] || { echo "storm: $f is not built" >&2; exit 1; }; done

WORK="$(mktemp -d /tmp/vx-storm.XXXXXX)"
chmod 755 "$WORK"
PG_ENV="$WORK/pg.env" POLLER=""
cleanup() {
  [ -n "$POLLER" ] && kill "$POLLER" 2>/dev/null
  bash "$CLUSTER" stop "$PG_ENV" >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

bash "$CLUSTER" start "$PG_ENV" >/dev/null || exit 1
if [ "$SCENARIO" != direct ]; then
  bash "$CLUSTER" pooler-start "$PG_ENV" "$POOL" >/dev/null || exit 1
fi
set -a; . "$PG_ENV"; set +a
LAUNCHER_PORT="$VX_PG_PORT" PARTNER=""
if [ "$HA" -eq 1 ]; then
  LAUNCHER_PORT="$VX_PGHA_POOLER1_PORT" PARTNER="127.0.0.1,$VX_PGHA_POOLER2_PORT"
elif [ "$SCENARIO" != direct ]; then
  LAUNCHER_PORT="$VX_PGB_PORT"
fi

# The superuser's statements go to the node that accepts writes now.
ADMIN_PORT="$VX_PG_PORT"
admin_sql() {  # database, statement -> rows
  PGPASSWORD="$VX_PG_ADMIN_PASSWORD" psql -h "$VX_PG_HOST" -p "$ADMIN_PORT" -U "$VX_PG_ADMIN_USER" -d "$1" \
    -At -v ON_ERROR_STOP=1 -c "$2"
}
tag_of() { printf 'Veltrano workstation tag\n%s' "$1" | sha256sum | cut -c1-16 | tr a-f A-F; }

# CPU seconds used so far by the server (the postmaster, its live children and the children
# it has reaped) and by the pooler.
cpu_of() {  # pid -> utime+stime+cutime+cstime in ticks
  awk '{ sub(/^.*\) /, ""); print $12 + $13 + $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0
}
server_cpu() {
  local t ticks=0 c
  ticks=$(cpu_of "$VX_PG_PID")
  for c in $(pgrep -P "$VX_PG_PID"); do t=$(cpu_of "$c"); ticks=$((ticks + t)); done
  echo "$ticks"
}
pooler_cpu() {
  local pid t=0 f
  for f in "$VX_PG_DATA"/pgbouncer*/pgbouncer.pid; do
    pid="$(head -n 1 "$f" 2>/dev/null)"
    [ -n "$pid" ] && t=$((t + $(cpu_of "$pid")))
  done
  echo "$t"
}
xacts() {  # database -> committed transactions so far
  admin_sql postgres "SELECT xact_commit + xact_rollback FROM pg_stat_database WHERE datname = '$1'"
}
HZ="$(getconf CLK_TCK)"

# --- the platform: one distributor, one institution, one pupil per workstation --------------
DIST="vxstorm_dist" INS="vxstorm_i00001" ID="I0000101QA"
{
  echo "kind,id,login,password,name,surname,email,confirmed"
  for i in $(seq 1 "$N"); do
    printf 'alumno,E%05d,a%05d,Clave-%05d,Alumno,Tormenta,a%05d@nube.example,si\n' "$i" "$i" "$i" "$i"
  done
} >"$WORK/users.csv"
"$VXA" distributor --database "$DIST" >/dev/null || exit 1
"$VXA" institution --distributor "$DIST" --database "$INS" --institution I00001 --ending 01QA \
  --name "Colegio Tormenta" --users "$WORK/users.csv" >/dev/null || exit 1
admin_sql "$INS" "UPDATE tbl_parametros SET grabarbitacoradeaccesos = 1" >/dev/null || exit 1

# One station for all; each workstation runs on its own copy.
mkdir -p "$WORK/station"
"$VXA" station --dir "$WORK/station" --mode cloud --distributor "01QA=$DIST" \
  --set "server/host=$VX_PG_HOST" --set "server/port=$LAUNCHER_PORT" --set "server/failover_partner=$PARTNER" \
  >/dev/null || exit 1

# --- the workstations -------------------------------------------------------------------------
GO="$WORK/go"
pids=()
for i in $(seq 1 "$N"); do
  ws="$WORK/ws$i"
  cp -r "$WORK/station" "$ws"
  head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$ws/machine-id"
  VX_WORKSTATION_MACHINE_ID_FILE="$ws/machine-id" "$WS_EXE" --app "$ws" --id "$ID" \
    --user "$(printf 'a%05d' "$i")" --password "$(printf 'Clave-%05d' "$i")" --logins "$L" --go "$GO" --max-retries "$RETRIES" \
    --interval-ms "$((SPREAD * 1000 / L))" \
    >"$ws/out" 2>"$ws/err" &
  pids+=($!)
done

ready() { [ "$(cat "$WORK"/ws*/out 2>/dev/null | grep -c '^ready$')" -ge "$N" ]; }
for _ in $(seq 1 1200); do ready && break; sleep 0.1; done
ready || { echo "storm: the workstations did not get ready" >&2; tail -n 5 "$WORK"/ws1/err >&2; exit 1; }

# Peak backends: the launchers' own (every login but the superuser) and all client backends.
( while [ ! -f "$WORK/done" ]; do
    echo "SELECT count(*) FILTER (WHERE usename <> current_user), count(*) FROM pg_stat_activity
          WHERE backend_type = 'client backend' AND pid <> pg_backend_pid();"
    sleep 0.05
  done ) | PGPASSWORD="$VX_PG_ADMIN_PASSWORD" psql -h "$VX_PG_HOST" -p "$VX_PG_PORT" -U "$VX_PG_ADMIN_USER" \
      -d postgres -At -F ' ' >"$WORK/backends" 2>/dev/null &
POLLER=$!
sleep 0.2

TOTAL=$((N * L))
victim=""
if [ "$SCENARIO" = failover ]; then
  # Which postmaster dies is settled before the storm: asking the servers when the moment has
  # come would wait its turn on a loaded machine, and the kill would come late.
  read -r _ victim <<<"$(bash "$CLUSTER" primary-pid "$PG_ENV")"
  [ -n "$victim" ] || { echo "storm: no primary to kill" >&2; exit 1; }
fi
cpu0="$(server_cpu)" pcpu0="$(pooler_cpu)" dx0="$(xacts "$DIST")" ix0="$(xacts "$INS")"
start="$(date +%s.%N)"
touch "$GO"
restarted=""
if [ "$SCENARIO" = fault ]; then
  target=$((TOTAL * 2 / 5))
  while [ "$(cat "$WORK"/ws*/out | grep -c '^login ')" -lt "$target" ]; do
    alive=0; for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && { alive=1; break; }; done
    [ "$alive" -eq 1 ] || break
    sleep 0.05
  done
  bash "$ROOT/scripts/pg-cluster.sh" pooler-restart "$PG_ENV" >/dev/null && restarted="$(date +%s.%N)"
fi
killed="" kill_stamp="" pause=""
if [ "$SCENARIO" = failover ]; then
  target=$((TOTAL / 2)) counted=""
  while counted="$EPOCHREALTIME"; [ "$(cat "$WORK"/ws*/out | grep -c '^login ')" -lt "$target" ]; do
    alive=0; for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && { alive=1; break; }; done
    [ "$alive" -eq 1 ] || break
    sleep 0.05
  done
  # The servers run on this machine's clock and time zone, so this stamp dates their rows.
  kill -KILL "$victim" && killed="$(date +%s.%N)" kill_stamp="$(date '+%F %T.%N')"
fi
for p in "${pids[@]}"; do wait "$p"; done
end="$(date +%s.%N)"
cpu1="$(server_cpu)" pcpu1="$(pooler_cpu)"
if [ "$HA" -eq 1 ]; then
  # After the kill the old primary may still be coming back as a standby: wait for the writer.
  ADMIN_PORT=""
  for _ in $(seq 1 120); do ADMIN_PORT="$(bash "$CLUSTER" primary "$PG_ENV" 2>/dev/null)" && break; sleep 0.5; done
  [ -n "$ADMIN_PORT" ] || {
    echo "storm: no node accepts writes 60 s after the storm" >&2
    runuser -u postgres -- psql -h "$VX_PG_DATA" -p "$VX_PGHA_MONITOR_PORT" -d pg_auto_failover -At \
      -c "SELECT nodename, reportedstate, goalstate FROM pgautofailover.node" >&2
    tail -n 20 "$VX_PG_DATA/monitor.log" >&2
    exit 1
  }
fi
touch "$WORK/done"; sleep 0.2; kill "$POLLER" 2>/dev/null; POLLER=""

# --- figures ---------------------------------------------------------------------------------
cat "$WORK"/ws*/out | grep '^login ' >"$WORK/logins"
ok="$(awk '$3 == "ok"' "$WORK/logins" | wc -l)"
failed=$((TOTAL - ok))
elapsed="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')"
read -r median p99 <<<"$(awk '$3 == "ok" { print $2 }' "$WORK/logins" | sort -n | awk '
  { v[NR] = $1 } END {
    if (NR == 0) { print "- -"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    r = int(NR * 0.99 + 0.999999); if (r < 1) r = 1; if (r > NR) r = NR
    printf "%.0f %.0f\n", m, v[r] }')"
read -r peak_app peak_all <<<"$(awk 'BEGIN { a = 0; b = 0 } { if ($1 > a) a = $1; if ($2 > b) b = $2 } END { print a, b }' "$WORK/backends")"
questions="$(awk '{ s += $4 } END { print s + 0 }' "$WORK/logins")"
clicks="$(awk '{ s += $5 } END { print s + 0 }' "$WORK/logins")"
rows="$(admin_sql "$DIST" "SELECT count(*) FROM tbl_bitacoradeaccesos")"
# Per workstation: logins told they succeeded against its access-log rows (its tag).
admin_sql "$DIST" "SELECT mac, count(*) FROM tbl_bitacoradeaccesos GROUP BY mac" | tr '|' ' ' >"$WORK/rows"
for i in $(seq 1 "$N"); do
  echo "$(tag_of "$(head -n 1 "$WORK/ws$i/machine-id")") $(awk '$1 == "login" && $3 == "ok"' "$WORK/ws$i/out" | wc -l)"
done >"$WORK/told"
read -r lost doubled <<<"$(awk 'NR == FNR { rows[$1] = $2; next }
  { r = rows[$1] + 0; if ($2 > r) lost += $2 - r; if (r > $2) extra += r - $2 } END { print lost + 0, extra + 0 }' \
  "$WORK/rows" "$WORK/told")"
crashed="$(for i in $(seq 1 "$N"); do grep -c '^login ' "$WORK/ws$i/out"; done | awk -v l="$L" '$1 < l' | wc -l)"

echo "scenario: $SCENARIO ($N workstations x $L logins = $TOTAL logins" \
     "$([ "$SPREAD" -gt 0 ] && echo "spread over ${SPREAD} s" || echo "back to back, all at once")," \
     "launchers on port $LAUNCHER_PORT" \
     "$([ "$SCENARIO" = direct ] && echo "= the server, max_connections 60" || echo "= PgBouncer, $POOL server connections per database"))"
awk -v t="$elapsed" -v n="$ok" 'BEGIN { printf "wall time: %.1f s, %.1f logins/s\n", t, n / t }'
echo "login time: median $median ms, p99 $p99 ms"
echo "logins: $ok completed, $failed failed; retry questions answered Yes: $questions; Entrar pressed again: $clicks"
if [ "$failed" -gt 0 ]; then
  echo "failures by kind:"
  awk '$3 != "ok" { print $3 }' "$WORK/logins" | sort | uniq -c | sort -rn | sed 's/^/  /'
  [ "$crashed" -eq 0 ] || echo "  $crashed workstation(s) stopped before their last login"
fi
echo "peak server backends: $peak_app of the launchers' logins, $peak_all in all"
[ "$SCENARIO" = direct ] || echo "pool bound: $POOL per database x 2 databases = $((POOL * 2))"
echo "access-log rows: $rows (completed logins: $ok); rows lost of logins told they succeeded: $lost; rows doubled: $doubled"
sleep 1.2  # backends report their statistics at most once a second
dx1="$(xacts "$DIST")" ix1="$(xacts "$INS")"
# The killed primary took its counters with it.
[ "$SCENARIO" = failover ] || awk -v s="$((cpu1 - cpu0))" -v p="$((pcpu1 - pcpu0))" -v hz="$HZ" -v n="$ok" -v d="$((dx1 - dx0))" \
    -v i="$((ix1 - ix0))" 'BEGIN { if (n == 0) exit
  printf "per completed login: server CPU %.2f ms, pooler CPU %.2f ms, server transactions %.1f on the directory + %.1f on the institution\n",
         1000 * s / hz / n, 1000 * p / hz / n, d / n, i / n }'
if [ -n "$killed" ]; then
  awk -v a="$start" -v b="$killed" -v c="$counted" \
    'BEGIN { printf "primary killed %.1f s into the storm (the count of logins done that called for it began %.1f s before)\n", b - a, b - c }'
  # Each login line ends with the time it ended (ms since the epoch): which logins the kill
  # caught in the middle, and how long completions stopped afterwards.
  awk -v k="$killed" -v total="$TOTAL" '
    { end = $6 / 1000; begin = end - $2 / 1000
      if (end <= k) { before++; next }
      after++
      if (begin < k) { caught++; if ($3 == "ok") caught_ok++; q += $4; if ($2 > longest) longest = $2 } }
    END { printf "at the kill: %d of %d logins done, %d in progress (%d of them completed, %d retry questions answered Yes, the longest %.1f s); %d ended after it\n",
                 before, total, caught, caught_ok, q, longest / 1000, after }' "$WORK/logins"
  pause="$(awk -v k="$killed" '$3 == "ok" && $6 / 1000 > k { printf "%.3f\n", $6 / 1000 - k }' "$WORK/logins" | sort -n |
    awk '{ if ($1 - prev > gap) gap = $1 - prev; prev = $1 } END { if (NR) printf "%.1f", gap }')"
  echo "longest pause in completed logins from the kill on: ${pause:-endless} s"
  flowing="$(admin_sql "$DIST" "SELECT round(extract(epoch FROM min(fechayhora) - '$kill_stamp'::timestamp), 1)
                                FROM tbl_bitacoradeaccesos WHERE fechayhora > '$kill_stamp'::timestamp")"
  echo "logins flowing again: the first access-log row on the new primary ${flowing:-never} s after the kill"
  # How long the poolers pointed at the dead node.
  while read -r day time what; do
    awk -v s="$(date -d "$day $time" +%s.%N)" -v k="$killed" -v w="$what" \
      'BEGIN { printf "  %.1f s after the kill: %s\n", s - k, w }'
  done <"$VX_PG_DATA/follower.log"
fi
[ -z "$FIGURES" ] || echo "median_ms=$median" >"$FIGURES"
[ -z "$restarted" ] || awk -v a="$start" -v b="$restarted" 'BEGIN { printf "pooler restarted %.1f s into the storm\n", b - a }'
awk '$3 != "ok"' "$WORK/logins" | head -n 3 | sed 's/^/  e.g. /'
for i in 1 2; do [ -s "$WORK/ws$i/err" ] && { echo "--- ws$i stderr"; tail -n 5 "$WORK/ws$i/err"; }; done

[ "$GOALS" -eq 1 ] || exit 0
miss=()
[ "$ok" -eq "$TOTAL" ] || miss+=("$failed failed logins")
[ "$rows" -eq "$ok" ] || miss+=("access-log rows $rows != completed logins $ok")
if [ "$SCENARIO" = pooled ]; then
  awk -v t="$elapsed" 'BEGIN { exit !(t <= 60) }' || miss+=("wall time above 60 s")
  [ "$p99" != - ] && [ "$p99" -le 1500 ] || miss+=("p99 above 1.5 s")
  [ "$peak_app" -le $((POOL * 2)) ] || miss+=("backends above the pool bound")
fi
[ "$SCENARIO" != fault ] || [ -n "$restarted" ] || miss+=("the pooler was not restarted")
[ "$lost" -eq 0 ] || miss+=("$lost access-log rows lost")
[ "$doubled" -eq 0 ] || miss+=("$doubled access-log rows doubled")
if [ "$SCENARIO" = failover ]; then
  [ -n "$killed" ] || miss+=("the primary was not killed")
  [ -n "${flowing:-}" ] && [ -n "${pause:-}" ] && awk -v f="$flowing" -v p="$pause" 'BEGIN { exit !(f <= 30 && p <= 30) }' ||
    miss+=("logins not flowing within 30 s of the kill")
fi
if [ "$SCENARIO" = ha ] && [ -n "$BASELINE" ]; then
  base="$(sed -n 's/^median_ms=//p' "$BASELINE")"
  echo "median login against the single server's: $median ms / ${base:-?} ms"
  [ -n "$base" ] && [ "$median" != - ] && awk -v m="$median" -v b="$base" 'BEGIN { exit !(m <= 1.25 * b) }' ||
    miss+=("median login above 1.25x the single server's")
fi
if [ ${#miss[@]} -gt 0 ]; then
  echo "goal missed: ${miss[*]}"
  if [ -n "$KEEP" ]; then
    mkdir -p "$KEEP" && cp -r "$WORK"/ws* "$WORK/logins" "$KEEP/" 2>/dev/null
    admin_sql "$DIST" "SELECT mac, usu_ide, fechayhora FROM tbl_bitacoradeaccesos ORDER BY fechayhora" >"$KEEP/rows" 2>&1
    echo "the workstations' folders are kept in $KEEP"
  fi
  exit 1
fi
echo "goals met"
