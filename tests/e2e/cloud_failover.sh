#!/usr/bin/env bash
# Cloud mode on a highly available pair (scripts/pg-ha.sh: pg_auto_failover monitor, primary,
# synchronous standby): a workstation logs in, the primary's postmaster is killed, and the next
# login goes through the promoted standby; both access-log rows are on the new primary.
# The station's settings name the primary as server and the standby as failover partner; the
# institution's directory row names both as well, so both ways of naming a pair are used.
#
#   cloud_failover.sh VX_ADMIN WORKSTATION SOURCE_DIR BUILD_DIR
#
# Exit status: 0 all passed, 1 a check failed, 77 skipped (pg_auto_failover missing; never under
# CI=true: scripts/install-deps.sh installs it).
set -uo pipefail

VX_ADMIN="$1" WS_EXE="$2" SOURCE_DIR="$3"
PASSED=0 FAILED=0
pass() { PASSED=$((PASSED + 1)); echo "PASS: $*"; }
fail() { FAILED=$((FAILED + 1)); echo "FAIL: $*"; }
check() { local what="$1"; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }
finish() { echo "$PASSED passed, $FAILED failed"; [ "$FAILED" -eq 0 ] && [ "$PASSED" -gt 0 ]; }

for tool in /usr/bin/pg_autoctl /usr/lib/postgresql/15/bin/initdb psql; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    [ "${CI:-}" = true ] && { echo "FAIL: $tool is missing (required under CI)"; exit 1; }
    echo "SKIP: $tool is missing (scripts/install-deps.sh)"; exit 77
  fi
done

WORK="$(mktemp -d /tmp/vx-failover.XXXXXX)"
chmod 755 "$WORK"
HA_ENV="$WORK/ha.env"
cleanup() {
  [ -f "$HA_ENV" ] && bash "$SOURCE_DIR/scripts/pg-ha.sh" stop "$HA_ENV" >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT
# Settings come from the installation's launcher.ini only.
while IFS= read -r name; do unset "$name"; done < <(env | sed -n 's/^\(VX_[A-Z_]*\)=.*/\1/p')

env_value() { sed -n "s/^$1=//p" "$HA_ENV"; }
sql_on() {  # port, database, statement -> rows
  PGPASSWORD="$(env_value VX_PG_ADMIN_PASSWORD)" PGSSLMODE=verify-full PGSSLROOTCERT="$(env_value VX_PG_CA_FILE)" \
    psql -h 127.0.0.1 -p "$1" -U "$(env_value VX_PG_ADMIN_USER)" -d "$2" -At -c "$3" 2>&1
}
tag_of() { printf 'Veltrano workstation tag\n%s' "$1" | sha256sum | cut -c1-16 | tr a-f A-F; }

login_once() {  # name: one Cloud login of pupil ana on a fresh copy of the station; its result line
  local ws="$WORK/ws-$1"
  cp -r "$WORK/station" "$ws"
  printf '%s\n' "$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')" >"$ws/machine-id"
  VX_WORKSTATION_MACHINE_ID_FILE="$ws/machine-id" timeout 90 "$WS_EXE" --app "$ws" --id I0000101QA --user ana \
    --password Clave-E1 --logins 1 --think-ms 300 --max-retries 100 2>"$ws/err" | grep '^login '
}
machine_tag() { tag_of "$(head -n 1 "$WORK/ws-$1/machine-id")"; }

echo "---- highly available pair"
bash "$SOURCE_DIR/scripts/pg-ha.sh" start "$HA_ENV" || { fail "pg-ha.sh starts the pair"; finish; exit; }
N1="$(env_value VX_PGHA_NODE1_PORT)" N2="$(env_value VX_PGHA_NODE2_PORT)"
check "node1 is the primary" test "$(bash "$SOURCE_DIR/scripts/pg-ha.sh" primary "$HA_ENV")" = "$N1"
check "node2 is a synchronous standby" \
  test "$(sql_on "$N1" postgres "SELECT sync_state FROM pg_stat_replication")" = quorum

printf 'kind,id,login,password,name,surname,email,confirmed\nalumno,E00001,ana,Clave-E1,Ana,Uno,ana@a.example,si\n' \
  >"$WORK/users.csv"
( set -a; . "$HA_ENV"; set +a
  "$VX_ADMIN" distributor --database vxf_dist >/dev/null &&
  "$VX_ADMIN" institution --distributor vxf_dist --database vxf_ins --institution I00001 --ending 01QA \
    --name "Colegio A" --users "$WORK/users.csv" --route "127.0.0.1:$N1" --route-partner "127.0.0.1:$N2" >/dev/null )
check "vx-admin provisions the distributor and the institution on the primary" test $? -eq 0
check "the directory row names the pair" \
  test "$(sql_on "$N1" vxf_dist "SELECT cadenadeconexioncloud FROM tbl_institucion WHERE ins_ide = 'I00001'")" = \
       "Data Source=127.0.0.1,$N1; Failover Partner=127.0.0.1,$N2; Initial Catalog=vxf_ins"
sql_on "$N1" vxf_ins "UPDATE tbl_parametros SET grabarbitacoradeaccesos = 1" >/dev/null
mkdir -p "$WORK/station"
"$VX_ADMIN" station --dir "$WORK/station" --mode cloud --distributor 01QA=vxf_dist \
  --set server/host=127.0.0.1 --set "server/port=$N1" --set "server/failover_partner=127.0.0.1,$N2" \
  --set server/tls_mode=verify-full --set "server/ca_file=$(env_value VX_PG_CA_FILE)" >/dev/null || fail "station"

echo "---- a login, the primary killed, a second login"
result="$(login_once first)"
check "the first login starts the panel ($result)" test "$(echo "$result" | cut -d' ' -f3)" = ok
killed="$(bash "$SOURCE_DIR/scripts/pg-ha.sh" kill-primary "$HA_ENV")"
check "the primary's postmaster was killed (port ${killed:-none})" test "$killed" = "$N1"
start=$(date +%s%N)
result="$(login_once second)"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
echo "second login: $result (${elapsed} ms after the kill)"
check "the second login starts the panel ($result)" test "$(echo "$result" | cut -d' ' -f3)" = ok
check "node2 was promoted" test "$(bash "$SOURCE_DIR/scripts/pg-ha.sh" primary "$HA_ENV")" = "$N2"
check "the new primary holds both access-log rows, one per workstation" \
  test "$(sql_on "$N2" vxf_dist "SELECT string_agg(mac, ',' ORDER BY fechayhora, mac) FROM tbl_bitacoradeaccesos")" = \
       "$(machine_tag first),$(machine_tag second)"
check "the pupil's session on the new primary is the second workstation's" \
  test "$(sql_on "$N2" vxf_ins "SELECT sesion::int || '|' || mac FROM tbl_alumnos WHERE usu_ide = 'E00001'")" = \
       "1|$(machine_tag second)"

finish
