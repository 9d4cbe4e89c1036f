#!/usr/bin/env bash
# The classroom storm on the Local deployment: N workstation processes, each with its own
# installation folder, machine id (so its own workstation tag) and home, are released at
# once against one platform file in one shared folder. Each runs the start-up's open of
# the file (with the integrity policy); once every window is up the pupils press "Entrar"
# together and each runs one login up to the panel hand-over
# (bench/storm/local_workstation.cpp). The two phases are released apart because here the
# workstations share this machine's processors: the others' start-ups would otherwise be
# counted in a login's time, which a school's own PCs do not share. Reports logins per second, median and p99 login
# time, failures by kind with the message the pupil saw, the longest lock wait and the
# bytes each workstation read.
#
#   local_storm.sh BUILD_DIR [--users U] [--log-rows R] [--workstations N]
#                  [--scenario day|first|hang] [--hang-ms MS] [--goals]
#
#   day    the day's integrity check already ran (the first workstation of the day, timed
#          on its own before the storm, ran it): the usual morning
#   first  nobody has checked the file today: the N workstations start together, one of
#          them claims the check and reads the whole file while the others log in
#   hang   as day, while another process holds a write transaction on the file for
#          --hang-ms from the moment the pupils press "Entrar" (a workstation that hangs
#          inside one)
#
# With --goals (scenario day) the run is made on 2,000 users and on U users with R
# access-log rows, and fails unless, on both: no login failed, p99 <= 2 s, a workstation
# read <= 2 MB for its start-up and login, <= 1.25x more on the large file than on the
# small one; and a single workstation's login with R log rows is within 1.25x of the same
# file with an empty log.
#
# Platform files are made once and kept in $VX_LOCAL_STORM_CACHE (default
# /tmp/vx-local-storm-cache): the large one takes minutes to generate.
set -uo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:?usage: local_storm.sh BUILD_DIR [options]}"; shift
BUILD="$(cd "$BUILD" && pwd)"
USERS=200000 ROWS=1000000 N=40 SCENARIO=day HANG_MS=8000 GOALS=0
while [ $# -gt 0 ]; do
  case "$1" in
    --users) USERS="$2"; shift 2 ;;
    --log-rows) ROWS="$2"; shift 2 ;;
    --workstations) N="$2"; shift 2 ;;
    --scenario) SCENARIO="$2"; shift 2 ;;
    --hang-ms) HANG_MS="$2"; shift 2 ;;
    --goals) GOALS=1; shift ;;
    *) echo "local storm: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$SCENARIO" in day|first|hang) ;; *) echo "local storm: unknown scenario $SCENARIO" >&2; exit 2 ;; esac

VXA="$BUILD/tools/vx-admin"
WS_EXE="$BUILD/bench/storm/vx_local_storm_workstation"
for f in "$VXA" "$WS_EXE"; do [ -x "$f" ] || { echo "local storm: $f is not built" >&2; exit 1; }; done
CACHE="${VX_LOCAL_STORM_CACHE:-/tmp/vx-local-storm-cache}"
WORK="$(mktemp -d /tmp/vx-local-storm.XXXXXX)"
HANGER=""
cleanup() { [ -n "$HANGER" ] && kill "$HANGER" 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT
trap 'exit 1' INT TERM

PUPILS=100  # the storm's pupils (a00001 ...), with known passwords; the rest are generated

# platform_file USERS ROWS -> path of a cached platform folder holding that many user rows
# and access-log rows. A file with a log is the same file without one, plus the log.
platform_file() {
  local users="$1" rows="$2" dir="$CACHE/u$1-l$2" base
  if [ ! -f "$dir/ready" ] && [ "$rows" -gt 0 ]; then
    base="$(platform_file "$users" 0)" || return 1
    rm -rf "$dir"; mkdir -p "$dir"
    cp "$base/VXDBMSLocal.vxx" "$base/VXDBMSLocal.mdb" "$base/users.csv" "$dir/"
    echo "local storm: adding $rows access-log rows in $dir" >&2
    nice -n 10 "$WS_EXE" --populate "$dir/VXDBMSLocal.vxx" 0 "$rows" || return 1
    touch "$dir/ready"
  fi
  if [ ! -f "$dir/ready" ]; then
    rm -rf "$dir"; mkdir -p "$dir"
    { echo "kind,id,login,password,name,surname,email,confirmed"
      for i in $(seq 1 "$PUPILS"); do
        printf 'alumno,E%05d,a%05d,Clave-%05d,Alumno,Aula,a%05d@escuela.example,si\n' "$i" "$i" "$i" "$i"
      done; } >"$dir/users.csv"
    echo "local storm: generating $users users in $dir" >&2
    nice -n 10 "$VXA" platform --dir "$dir" --institution I00001 --ending 01QA --name "Escuela Aula" \
      --users "$dir/users.csv" >/dev/null || return 1
    nice -n 10 "$WS_EXE" --populate "$dir/VXDBMSLocal.vxx" "$((users - PUPILS))" 0 || return 1
    touch "$dir/ready"
  fi
  echo "$dir"
}

# run_storm PLATFORM_DIR N SCENARIO OUT -> writes one "login ..." line per workstation to OUT
run_storm() {
  local src="$1" n="$2" scenario="$3" out="$4" share="$WORK/share" go="$WORK/go" go2="$WORK/go-login" i ws pids=()
  rm -rf "$share" "$WORK"/ws* "$go" "$go2"; mkdir -p "$share"
  cp "$src/VXDBMSLocal.vxx" "$src/VXDBMSLocal.mdb" "$share/"
  rm -rf "$WORK/station"; mkdir -p "$WORK/station"
  "$VXA" station --dir "$WORK/station" --mode local --db-folder "$share" >/dev/null || return 1
  start_ws() {  # index user-number -> starts one workstation in the background
    ws="$WORK/ws$1"; rm -rf "$ws"; cp -r "$WORK/station" "$ws"; mkdir -p "$ws/home"
    head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$ws/machine-id"
    HOME="$ws/home" VX_WORKSTATION_MACHINE_ID_FILE="$ws/machine-id" "$WS_EXE" --app "$ws" \
      --user "$(printf 'a%05d' "$2")" --password "$(printf 'Clave-%05d' "$2")" --go "$go" --go-login "$go2" \
      >"$ws/out" 2>"$ws/err" &
  }
  if [ "$scenario" != first ]; then
    # The first workstation of the day, on its own: it runs the day's check.
    start_ws 0 "$PUPILS"; touch "$go" "$go2"; wait $!; rm -f "$go" "$go2"
    grep '^login ' "$WORK/ws0/out" | sed 's/^login /first /' >"$out.first"
  fi
  for i in $(seq 1 "$n"); do start_ws "$i" "$i"; pids+=($!); done
  for _ in $(seq 1 1200); do
    [ "$(cat "$WORK"/ws[1-9]*/out 2>/dev/null | grep -c '^ready$')" -ge "$n" ] && break; sleep 0.1
  done
  local t0 t1
  touch "$go"
  for _ in $(seq 1 1200); do
    [ "$(cat "$WORK"/ws[1-9]*/out 2>/dev/null | grep -c '^started$')" -ge "$n" ] && break; sleep 0.05
  done
  # From the moment the pupils press "Entrar".
  if [ "$scenario" = hang ]; then
    "$WS_EXE" --hang "$share/VXDBMSLocal.vxx" "$HANG_MS" >"$WORK/hang.out" 2>&1 & HANGER=$!
    for _ in $(seq 1 100); do grep -q holding "$WORK/hang.out" && break; sleep 0.05; done
  fi
  t0="$(date +%s.%N)"; touch "$go2"
  for p in "${pids[@]}"; do wait "$p"; done
  t1="$(date +%s.%N)"
  [ -z "$HANGER" ] || { wait "$HANGER"; HANGER=""; }
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }' >"$out.wall"
  : >"$out"; : >"$out.messages"
  for i in $(seq 1 "$n"); do
    grep '^login ' "$WORK/ws$i/out" >>"$out" || echo "login - crashed 0 - 0 0 0" >>"$out"
    grep '^message ' "$WORK/ws$i/out" >>"$out.messages"
  done
  [ -s "$WORK/ws1/err" ] && { echo "--- ws1 stderr"; tail -n 5 "$WORK/ws1/err"; }
  return 0
}

pctl() {  # column percentile(0-100) of "login" lines with ok, file
  awk -v c="$1" '$3 == "ok" { print $c }' "$3" | sort -n | awk -v p="$2" '
    { v[NR] = $1 } END { if (NR == 0) { print "-"; exit }
      r = int(NR * p / 100 + 0.999999); if (r < 1) r = 1; if (r > NR) r = NR; printf "%.0f\n", v[r] }'
}

# report LABEL FILE SIZE -> prints the figures; sets R_FAILED R_P99 R_BYTES (max of non-checkers)
report() {
  local label="$1" f="$2" size ok total
  size="$(stat -c %s "$3")"
  total="$(wc -l <"$f")"; ok="$(awk '$3 == "ok"' "$f" | wc -l)"
  R_FAILED=$((total - ok)); R_P99="$(pctl 2 99 "$f")"
  R_BYTES="$(awk '$7 == 0 && $6 != "-" { if ($6 > m) m = $6 } END { print m + 0 }' "$f")"
  echo "== $label: $total workstations released at once, platform file $(awk -v s="$size" 'BEGIN { printf "%.1f MB", s / 1e6 }')"
  awk -v t="$(cat "$f.wall")" -v n="$ok" 'BEGIN { printf "logins released at once, the last ended after %.2f s: %.1f logins/s\n", t, n / t }'
  echo "login time (Entrar to panel): median $(pctl 2 50 "$f") ms, p99 $R_P99 ms"
  echo "start-up open: median $(pctl 5 50 "$f") ms, p99 $(pctl 5 99 "$f") ms"
  echo "logins: $ok completed, $R_FAILED failed; retry questions answered Yes: $(awk '{ s += $4 } END { print s + 0 }' "$f")"
  if [ "$R_FAILED" -gt 0 ]; then
    echo "failures by kind:"; awk '$3 != "ok" { print $3 }' "$f" | sort | uniq -c | sed 's/^/  /'
    echo "messages the pupils saw:"; sort "$f.messages" | uniq -c | sed 's/^/  /'
  fi
  echo "longest lock wait: $(awk '{ if ($8 > m) m = $8 } END { printf "%.0f", m }' "$f") ms"
  echo "workstations that ran the whole integrity check: $(awk '$7 == 1' "$f" | wc -l)"
  awk '$7 == 0 && $6 != "-" { print $6 }' "$f" | sort -n | awk '{ v[NR] = $1 } END {
    if (NR) printf "bytes read per workstation (start-up and login): median %.2f MB, max %.2f MB\n", v[int((NR + 1) / 2)] / 1e6, v[NR] / 1e6 }'
  awk '$7 == 1 { printf "bytes read by the workstation that ran the check: %.2f MB (login %.0f ms)\n", $6 / 1e6, $2 }' "$f"
  [ -f "$f.first" ] && awk '{ printf "first workstation of the day, alone (runs the check): start-up %.0f ms, login %.0f ms, %.2f MB read\n", $5, $2, $6 / 1e6 }' "$f.first"
  return 0
}

# single_logins PLATFORM_DIR_A PLATFORM_DIR_B -> "median-A median-B", the login ms of
# workstations alone, 9 on each file taken in turns so that a change of the machine's load
# weighs on both alike
single_logins() {
  local i out="$WORK/single"
  : >"$out.a"; : >"$out.b"
  for i in 1 2 3 4 5 6 7 8 9; do
    run_storm "$1" 1 day "$out" >/dev/null; cat "$out" >>"$out.a"
    run_storm "$2" 1 day "$out" >/dev/null; cat "$out" >>"$out.b"
  done
  echo "$(pctl 2 50 "$out.a") $(pctl 2 50 "$out.b")"
}

if [ "$GOALS" -eq 0 ]; then
  dir="$(platform_file "$USERS" "$ROWS")" || exit 1
  run_storm "$dir" "$N" "$SCENARIO" "$WORK/r" || exit 1
  report "$SCENARIO, $USERS users, $ROWS access-log rows" "$WORK/r" "$dir/VXDBMSLocal.vxx"
  exit 0
fi

small="$(platform_file 2000 0)" || exit 1
large="$(platform_file "$USERS" "$ROWS")" || exit 1
large_empty="$(platform_file "$USERS" 0)" || exit 1
miss=()
run_storm "$small" "$N" day "$WORK/s" || exit 1
report "2000 users, empty access log" "$WORK/s" "$small/VXDBMSLocal.vxx"
s_bytes="$R_BYTES"
[ "$R_FAILED" -eq 0 ] || miss+=("$R_FAILED failed logins on the small file")
[ "$R_P99" != - ] && [ "$R_P99" -le 2000 ] || miss+=("p99 above 2 s on the small file")
run_storm "$large" "$N" day "$WORK/l" || exit 1
report "$USERS users, $ROWS access-log rows" "$WORK/l" "$large/VXDBMSLocal.vxx"
l_bytes="$R_BYTES"
[ "$R_FAILED" -eq 0 ] || miss+=("$R_FAILED failed logins on the large file")
[ "$R_P99" != - ] && [ "$R_P99" -le 2000 ] || miss+=("p99 above 2 s on the large file")
[ "$l_bytes" -le 2000000 ] && [ "$s_bytes" -le 2000000 ] || miss+=("a workstation read more than 2 MB")
awk -v a="$s_bytes" -v b="$l_bytes" 'BEGIN { printf "bytes per workstation, small -> large: x%.2f (limit x1.25)\n", b / a; exit !(b <= 1.25 * a) }' \
  || miss+=("bytes grew more than 1.25x")
read -r with_log without_log < <(single_logins "$large" "$large_empty")
awk -v a="$without_log" -v b="$with_log" -v r="$ROWS" 'BEGIN {
  printf "single workstation login, %d users: %.0f ms with %d access-log rows, %.0f ms with none: x%.2f (limit x1.25)\n", '"$USERS"', b, r, a, b / a
  exit !(b <= 1.25 * a) }' || miss+=("the access log slows a login more than 1.25x")
if [ ${#miss[@]} -gt 0 ]; then echo "goal missed: ${miss[*]}"; exit 1; fi
echo "goals met"
