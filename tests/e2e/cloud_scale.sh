#!/usr/bin/env bash
# The Cloud deployment at scale, on private clusters (scripts/pg-cluster.sh):
#   1. PgBouncer in front of a cluster: a workstation's Cloud login goes through it.
#   2. Two servers: vx-admin provisions a second institution on another cluster; the directory
#      routes each institution's login to its own server.
#   3. A fault: a small storm (bench/storm/storm.sh) during which the pooler is restarted;
#      every login completes and the access log holds one row per login.
#
#   cloud_scale.sh VX_ADMIN WORKSTATION SOURCE_DIR BUILD_DIR
#
# Exit status: 0 all passed, 1 a check failed, 77 skipped (no PgBouncer; never under CI=true).
set -uo pipefail

VX_ADMIN="$1" WS_EXE="$2" SOURCE_DIR="$3" BUILD_DIR="$4"
PASSED=0 FAILED=0
pass() { PASSED=$((PASSED + 1)); echo "PASS: $*"; }
fail() { FAILED=$((FAILED + 1)); echo "FAIL: $*"; }
check() { local what="$1"; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }
finish() { echo "$PASSED passed, $FAILED failed"; [ "$FAILED" -eq 0 ] && [ "$PASSED" -gt 0 ]; }

for tool in /usr/sbin/pgbouncer /usr/lib/postgresql/15/bin/initdb psql; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    [ "${CI:-}" = true ] && { echo "FAIL: $tool is missing (required under CI)"; exit 1; }
    echo "SKIP: $tool is missing"; exit 77
  fi
done

WORK="$(mktemp -d /tmp/vx-scale.XXXXXX)"
chmod 755 "$WORK"
ENV_A="$WORK/a.env" ENV_B="$WORK/b.env"
cleanup() {
  for e in "$ENV_A" "$ENV_B"; do
    [ -f "$e" ] && bash "$SOURCE_DIR/scripts/pg-cluster.sh" stop "$e" >/dev/null 2>&1
  done
  rm -rf "$WORK"
}
trap cleanup EXIT
# Settings come from each installation's launcher.ini only.
while IFS= read -r name; do unset "$name"; done < <(env | sed -n 's/^\(VX_[A-Z_]*\)=.*/\1/p')

env_value() { sed -n "s/^$2=//p" "$1"; }
sql_on() {  # envfile, database, statement -> rows
  local mode=disable
  [ -n "$(env_value "$1" VX_PG_CA_FILE)" ] && mode=verify-full
  PGPASSWORD="$(env_value "$1" VX_PG_ADMIN_PASSWORD)" PGSSLMODE="$mode" PGSSLROOTCERT="$(env_value "$1" VX_PG_CA_FILE)" \
    psql -h 127.0.0.1 -p "$(env_value "$1" VX_PG_PORT)" -U "$(env_value "$1" VX_PG_ADMIN_USER)" -d "$2" -At -c "$3" 2>&1
}
admin() {  # envfile, vx-admin arguments...: runs as that cluster's superuser
  local e="$1"; shift
  (set -a; . "$e"; set +a; "$VX_ADMIN" "$@")
}
tag_of() { printf 'Veltrano workstation tag\n%s' "$1" | sha256sum | cut -c1-16 | tr a-f A-F; }

# One workstation's Cloud login on a copy of the station; prints its result line.
login_once() {  # name, ID, user, password
  local ws="$WORK/ws-$1"
  rm -rf "$ws"; cp -r "$WORK/station" "$ws"
  printf '%s\n' "$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')" >"$ws/machine-id"
  VX_WORKSTATION_MACHINE_ID_FILE="$ws/machine-id" timeout 60 "$WS_EXE" --app "$ws" --id "$2" --user "$3" \
    --password "$4" --logins 1 2>"$ws/err" | grep '^login '
}
machine_tag() { tag_of "$(head -n 1 "$WORK/ws-$1/machine-id")"; }

# --- 1. PgBouncer ------------------------------------------------------------------------------
echo "---- PgBouncer in front of cluster A"
bash "$SOURCE_DIR/scripts/pg-cluster.sh" start "$ENV_A" >/dev/null || { fail "cluster A starts"; finish; exit; }
check "pg-cluster.sh pooler-start starts PgBouncer" \
  bash "$SOURCE_DIR/scripts/pg-cluster.sh" pooler-start "$ENV_A" 4
PGB_PORT="$(env_value "$ENV_A" VX_PGB_PORT)"
check "the pooler listens on its own port" test -n "$PGB_PORT" -a "$PGB_PORT" != "$(env_value "$ENV_A" VX_PG_PORT)"

printf 'kind,id,login,password,name,surname,email,confirmed\nalumno,E00001,ana,Clave-E1,Ana,Uno,ana@a.example,si\n' \
  >"$WORK/users-a.csv"
printf 'kind,id,login,password,name,surname,email,confirmed\nalumno,E00001,bruno,Clave-B1,Bruno,Dos,bruno@b.example,si\n' \
  >"$WORK/users-b.csv"
admin "$ENV_A" distributor --database vxs_dist >/dev/null || fail "distributor on A"
admin "$ENV_A" institution --distributor vxs_dist --database vxs_ins_a --institution I00001 --ending 01QA \
  --name "Colegio A" --users "$WORK/users-a.csv" >/dev/null || fail "institution I00001 on A"
mkdir -p "$WORK/station"
"$VX_ADMIN" station --dir "$WORK/station" --mode cloud --distributor 01QA=vxs_dist \
  --set server/host=127.0.0.1 --set "server/port=$PGB_PORT" \
  --set "server/tls_mode=$(env_value "$ENV_A" VX_SERVER_TLS_MODE)" \
  --set "server/ca_file=$(env_value "$ENV_A" VX_SERVER_CA_FILE)" >/dev/null || fail "station"
sql_on "$ENV_A" vxs_ins_a "UPDATE tbl_parametros SET grabarbitacoradeaccesos = 1" >/dev/null

result="$(login_once a I0000101QA ana Clave-E1)"
check "a Cloud login through the pooler starts the panel ($result)" test "$(echo "$result" | cut -d' ' -f3)" = ok
check "the pupil's session on server A holds the workstation's tag" \
  test "$(sql_on "$ENV_A" vxs_ins_a "SELECT sesion::int || '|' || mac FROM tbl_alumnos WHERE usu_ide = 'E00001'")" = \
       "1|$(machine_tag a)"

# --- 2. Two servers ------------------------------------------------------------------------------
echo "---- institution I00002 on cluster B, routed by the directory on A"
# B presents a certificate of A's authority: the launcher trusts one authority file.
VX_PG_TLS_FROM="$(env_value "$ENV_A" VX_PG_TLS_DIR)" bash "$SOURCE_DIR/scripts/pg-cluster.sh" start "$ENV_B" \
  >/dev/null || { fail "cluster B starts"; finish; exit; }
B_PORT="$(env_value "$ENV_B" VX_PG_PORT)"
# The superuser session is B's; the directory stays on A (its own login, the settings' password).
admin "$ENV_B" institution --directory-server "127.0.0.1:$(env_value "$ENV_A" VX_PG_PORT)" \
  --distributor vxs_dist --database vxs_ins_b --institution I00002 --ending 01QA --name "Colegio B" \
  --users "$WORK/users-b.csv" >"$WORK/ins-b.txt" 2>&1
check "vx-admin institution --directory-server provisions I00002 on B" test $? -eq 0
cat "$WORK/ins-b.txt"
check "the directory row on A routes I00002 to B" \
  test "$(sql_on "$ENV_A" vxs_dist "SELECT cadenadeconexioncloud FROM tbl_institucion WHERE ins_ide = 'I00002'")" = \
       "Data Source=127.0.0.1,$B_PORT; Initial Catalog=vxs_ins_b"
check "I00002's database is on B only" \
  test "$(sql_on "$ENV_A" postgres "SELECT count(*) FROM pg_database WHERE datname = 'vxs_ins_b'")|$(sql_on "$ENV_B" postgres "SELECT count(*) FROM pg_database WHERE datname = 'vxs_ins_b'")" = "0|1"
sql_on "$ENV_B" vxs_ins_b "UPDATE tbl_parametros SET grabarbitacoradeaccesos = 1" >/dev/null

result="$(login_once b I0000201QA bruno Clave-B1)"
check "a login to I00002 starts the panel ($result)" test "$(echo "$result" | cut -d' ' -f3)" = ok
check "server B holds the I00002 pupil's session with that workstation's tag" \
  test "$(sql_on "$ENV_B" vxs_ins_b "SELECT sesion::int || '|' || mac FROM tbl_alumnos WHERE usu_ide = 'E00001'")" = \
       "1|$(machine_tag b)"
check "server A's I00001 session still belongs to the first workstation" \
  test "$(sql_on "$ENV_A" vxs_ins_a "SELECT mac FROM tbl_alumnos WHERE usu_ide = 'E00001'")" = "$(machine_tag a)"
check "the directory's access log holds each login once, with its institution and workstation" \
  test "$(sql_on "$ENV_A" vxs_dist "SELECT string_agg(ins_ide || ':' || mac, ',' ORDER BY ins_ide) FROM tbl_bitacoradeaccesos")" = \
       "I0000101QA:$(machine_tag a),I0000201QA:$(machine_tag b)"

# --- 3. A pooler restart in the middle of a storm -------------------------------------------------
echo "---- pooler restarted during a small storm"
bash "$SOURCE_DIR/scripts/pg-cluster.sh" stop "$ENV_B" >/dev/null 2>&1; rm -f "$ENV_B"
bash "$SOURCE_DIR/scripts/pg-cluster.sh" stop "$ENV_A" >/dev/null 2>&1; rm -f "$ENV_A"
bash "$SOURCE_DIR/bench/storm/storm.sh" "$BUILD_DIR" --scenario fault --workstations 8 --logins 3 --pool 4 --spread 9 --goals \
  >"$WORK/storm.txt" 2>&1
storm_rc=$?
cat "$WORK/storm.txt"
check "every login of the storm completes and the access log holds one row each" test "$storm_rc" -eq 0
questions="$(sed -n 's/.*retry questions answered Yes: \([0-9]*\).*/\1/p' "$WORK/storm.txt")"
check "the restart was met by workstations (retry questions answered: ${questions:-none})" test "${questions:-0}" -gt 0

finish
