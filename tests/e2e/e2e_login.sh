#!/usr/bin/env bash
# End-to-end runs of the built launcher on a virtual display, driven by xdotool:
#   1. Local: a student logs in; the panel receives the session and the access is logged.
#   2. Local: a wrong password is refused, the login panel comes back, Esc closes.
#   3. Cloud: a student logs in with the institution ID against a private PostgreSQL cluster.
#   4. Cloud: two workstations (two machine ids) and one student's session: the take-over
#      question, "No" and "Sí", and each workstation's tag in the session and the access log.
# Screenshots go to <build>/screenshots/e2e-*.png.
#
#   e2e_login.sh VX_ADMIN LAUNCHER SOURCE_DIR BUILD_DIR
#
# Exit status: 0 all passed, 1 a check failed, 77 skipped (no Xvfb/xdotool; never under CI=true).
set -uo pipefail

VX_ADMIN="$1" LAUNCHER="$2" SOURCE_DIR="$3" BUILD_DIR="$4"
SHOTS="$BUILD_DIR/screenshots"
SCREEN_W=1366 SCREEN_H=768

PASSED=0 FAILED=0
pass() { PASSED=$((PASSED + 1)); echo "PASS: $*"; }
fail() { FAILED=$((FAILED + 1)); echo "FAIL: $*"; }
check() {  # description, then a command that must succeed
  local what="$1"; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
note() { echo "---- $*"; }
finish() {
  echo "$PASSED passed, $FAILED failed"
  [ "$FAILED" -eq 0 ] && [ "$PASSED" -gt 0 ]
}

for tool in Xvfb xdotool import sqlcipher; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    if [ "${CI:-}" = true ]; then
      echo "FAIL: $tool is missing (required under CI)"; echo "0 passed, 1 failed"; exit 1
    fi
    echo "SKIP: $tool is missing"; exit 77
  fi
done

WORK="$(mktemp -d /tmp/vx-e2e.XXXXXX)"
chmod 755 "$WORK"
mkdir -p "$SHOTS"
XVFB_PID="" LAUNCHER_PID="" PG_ENV="" CLOUD="" CLOUD_PREFIX="" CLOUD_ID="" CLOUD_PW="" CLOUD_STUDENT=""
cleanup() {
  [ -n "$LAUNCHER_PID" ] && kill "$LAUNCHER_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  [ -n "$PG_ENV" ] && bash "$SOURCE_DIR/scripts/pg-cluster.sh" stop "$PG_ENV" >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT

# The launcher prepares the workstation of the user that runs it: keep that in the scratch folder.
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
export XDG_CACHE_HOME="$WORK/home/.cache" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY QT_QPA_PLATFORM
# Settings come from each demo's launcher.ini only.
while IFS= read -r name; do unset "$name"; done < <(env | sed -n 's/^\(VX_[A-Z_]*\)=.*/\1/p')

# --- virtual display ------------------------------------------------------------------------
Xvfb -displayfd 9 -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp 9>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 150); do [ -s "$WORK/display" ] && break; sleep 0.2; done
DISPLAY_NUM="$(tr -dc 0-9 <"$WORK/display")"
[ -n "$DISPLAY_NUM" ] || { echo "FAIL: Xvfb did not start"; echo "0 passed, 1 failed"; exit 1; }
export DISPLAY=":$DISPLAY_NUM"
note "Xvfb on $DISPLAY"

# Polls a command every 0.2 s until it succeeds or the seconds run out.
wait_until() {  # seconds, command...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.2
  done
}

alive() { kill -0 "$LAUNCHER_PID" 2>/dev/null; }
ended() { ! alive; }

start_launcher() {  # demo folder, log name
  "$1/ORVXLogIn" >"$WORK/$2.log" 2>&1 &
  LAUNCHER_PID=$!
}

# Waits (bounded) for the launcher's process to end; leaves its exit status in LAUNCHER_RC.
wait_end() {  # seconds
  LAUNCHER_RC=""
  if wait_until "$1" ended; then
    wait "$LAUNCHER_PID" 2>/dev/null; LAUNCHER_RC=$?
    LAUNCHER_PID=""
    return 0
  fi
  return 1
}

stop_launcher() {
  [ -n "$LAUNCHER_PID" ] || return 0
  kill "$LAUNCHER_PID" 2>/dev/null; wait "$LAUNCHER_PID" 2>/dev/null; LAUNCHER_PID=""
}

# The launcher's window: the first visible top-level window of its process.
main_window() {
  WID="$(xdotool search --onlyvisible --pid "$LAUNCHER_PID" 2>/dev/null | head -n 1)"
  [ -n "$WID" ]
}

geometry() {  # sets X Y WIDTH HEIGHT of window WID
  eval "$(xdotool getwindowgeometry --shell "$WID" 2>/dev/null)"
}

pixel() {  # x y on the screen -> #RRGGBB
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | sed -n 's/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p' | head -n 1
}

# The login panel lies at 108 px from the top of the 439x445 window and is white; the splash
# shows the blue background there.
login_panel_shown() {
  alive && geometry || return 1
  [ "${WIDTH:-0}" -ge 400 ] && [ "${X:-0}" -ge 0 ] || return 1
  [ "$(pixel $((X + 12)) $((Y + 116)))" = "#FFFFFF" ]
}

shoot() {  # name
  if geometry; then
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SHOTS/e2e-$1.png" 2>/dev/null
  else
    import -window root "$SHOTS/e2e-$1.png" 2>/dev/null
  fi
  echo "screenshot $SHOTS/e2e-$1.png"
}

# Keys go through XTEST to the focused window, as a keyboard would send them.
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null; }
type_text() { xdotool type --delay 40 -- "$1"; }
press() { xdotool key --delay 60 "$@"; }

# Starts the launcher and waits until its login panel has the keyboard.
open_login() {  # demo folder, name
  start_launcher "$1" "$2"
  if ! wait_until 20 main_window; then fail "$2: the launcher window appears"; return 1; fi
  if ! wait_until 25 login_panel_shown; then
    shoot "$2-no-panel"; fail "$2: the login panel replaces the splash"; return 1
  fi
  focus "$WID"
  sleep 0.3  # the panel's first focus call runs right after it is shown
  return 0
}

ini_value() {  # file section key
  awk -F= -v s="[$2]" -v k="$3" '
    $0 == s { inside = 1; next } /^\[/ { inside = 0 }
    inside && $1 == k { sub(/^[^=]*=/, ""); print; exit }' "$1" | sed 's/^"\(.*\)"$/\1/'
}

sql_quote() { printf "'%s'" "${1//\'/\'\'}"; }

sql() {  # database, password, statement -> rows (fields separated by |)
  printf 'PRAGMA key = %s;\n.headers off\n%s\n' "$(sql_quote "$2")" "$3" | sqlcipher -batch "$1" 2>&1 | sed '/^ok$/d'
}

account_password() {  # demo output, login
  awk -v u="$2" '$1 == u && $2 == "contraseña" { print $3; exit }' "$1"
}
account_id() {
  awk -v u="$2" '$1 == u && $2 == "contraseña" { print $4; exit }' "$1"
}

log_lines() { [ -f "$1" ] && wc -l <"$1" || echo 0; }

# --- 1. Local login of a student -------------------------------------------------------------
local_login() {
  note "Local: student login"
  LOCAL="$WORK/local"
  if ! "$VX_ADMIN" demo --dir "$LOCAL" --launcher "$LAUNCHER" >"$WORK/demo-local.txt" 2>&1; then
    cat "$WORK/demo-local.txt"; fail "vx-admin demo (local)"; return
  fi
  DB="$LOCAL/VXDBMSLocal.vxx"
  JET="$(ini_value "$LOCAL/launcher.ini" jet password)"
  USER_PW="$(account_password "$WORK/demo-local.txt" alumno)"
  STUDENT="$(account_id "$WORK/demo-local.txt" alumno)"
  check "the demo lists the student with a password" test -n "$USER_PW" -a -n "$STUDENT"
  check "the database opens with the settings' Jet password" \
    test "$(sql "$DB" "$JET" "SELECT count(*) FROM TBL_PARAMETROS;")" = 1
  if [ "$(sql "$DB" "$JET" "SELECT GrabarBitacoraDeAccesos <> 0 FROM TBL_PARAMETROS;")" != 1 ]; then
    sql "$DB" "$JET" "UPDATE TBL_PARAMETROS SET GrabarBitacoraDeAccesos = -1;" >/dev/null
  fi
  INSTITUTION="$(sql "$DB" "$JET" "SELECT ins_ide FROM TBL_INSTITUCION;" | head -n 1)"
  ENDING="$(sql "$DB" "$JET" "SELECT Testo1 FROM TBL_PARAMETROS;")"
  CROJO="$(sql "$DB" "$JET" "SELECT cRojo FROM TBL_ALUMNOS WHERE usu_ide = $(sql_quote "$STUDENT");")"
  [ -n "$CROJO" ] || CROJO=1

  open_login "$LOCAL" local-login || { stop_launcher; return; }
  shoot login-local
  type_text alumno; press Return      # the password is still empty: Enter moves to it
  type_text "$USER_PW"; press Return  # Enter in the password starts the login
  if wait_end 30; then pass "the launcher ends after the panel start"
  else shoot local-stuck; fail "the launcher ends after the panel start (still running after 30 s)"; stop_launcher; fi

  local logfile="$LOCAL/panel-launches.log"
  check "panel-launches.log holds exactly one line" test "$(log_lines "$logfile")" -eq 1
  local line program args
  line="$(head -n 1 "$logfile" 2>/dev/null)"
  program="${line%% *}" args="${line#* }"
  echo "panel line: $program <7 fields>"
  check "the student panel was started" test "${program,,}" = orvxpanelalumno.exe
  local -a f
  IFS=';' read -r -a f <<<"$args"
  [ "${args: -1}" = ";" ] && f+=("")
  check "the command line has 7 fields (got ${#f[@]})" test "${#f[@]}" -eq 7
  check "field 1 is the institution ID with its ending ($INSTITUTION$ENDING)" \
    test "${f[0]:-}" = "${INSTITUTION:0:6}$ENDING" -a "${#f[0]}" -eq 10
  check "field 2 is the student's ID ($STUDENT)" test "${f[1]:-}" = "$STUDENT"
  check "field 3 is the database path" test "${f[2]:-}" = "$DB"
  check "field 4 is the scrambled database password" test -n "${f[3]:-}" -a "${f[3]:-}" != "$JET"
  check "fields 5 and 6 are language 1 and an empty distribution" test "${f[4]:-}|${f[5]-x}" = "1|"
  check "field 7 is the student's colour scheme ($CROJO)" test "${f[6]:-}" = "$CROJO"

  local rows
  rows="$(sql "$DB" "$JET" "SELECT ins_ide || '|' || usu_ide FROM tbl_BitacoraDeAccesos;")"
  check "the access log holds the student's login" test "$rows" = "${INSTITUTION:0:6}$ENDING|$STUDENT"
}

# --- 3. Cloud login -------------------------------------------------------------------------
cloud_login() {
  note "Cloud: student login"
  PG_ENV="$WORK/pg.env"
  if ! bash "$SOURCE_DIR/scripts/pg-cluster.sh" start "$PG_ENV" >"$WORK/pg.log" 2>&1; then
    cat "$WORK/pg.log"; fail "the private PostgreSQL cluster starts"; PG_ENV=""; return
  fi
  CLOUD="$WORK/cloud" CLOUD_PREFIX="vx_e2e_$$"
  local prefix="$CLOUD_PREFIX"
  if ! (set -a; . "$PG_ENV"; set +a
        "$VX_ADMIN" demo --dir "$CLOUD" --mode cloud --server-prefix "$prefix" --launcher "$LAUNCHER") \
      >"$WORK/demo-cloud.txt" 2>&1; then
    cat "$WORK/demo-cloud.txt"; fail "vx-admin demo --mode cloud"; return
  fi
  local id user_pw student
  id="$(sed -n 's/^ID de la institución: *//p' "$WORK/demo-cloud.txt")"
  user_pw="$(account_password "$WORK/demo-cloud.txt" alumno)"
  student="$(account_id "$WORK/demo-cloud.txt" alumno)"
  CLOUD_ID="$id" CLOUD_PW="$user_pw" CLOUD_STUDENT="$student"
  check "the Cloud demo names a 10-character ID" test "${#id}" -eq 10

  open_login "$CLOUD" cloud-login || { stop_launcher; return; }
  shoot login-cloud
  # Focus starts on the empty ID; Enter walks on to the next empty field.
  type_text "$id"; press Return
  type_text alumno; press Return
  type_text "$user_pw"; press Return
  if wait_end 40; then pass "the Cloud launcher ends after the panel start"
  else shoot cloud-stuck; fail "the Cloud launcher ends after the panel start"; stop_launcher; fi

  local logfile="$CLOUD/panel-launches.log" line args
  check "Cloud: panel-launches.log holds exactly one line" test "$(log_lines "$logfile")" -eq 1
  line="$(head -n 1 "$logfile" 2>/dev/null)"; args="${line#* }"
  local -a f
  IFS=';' read -r -a f <<<"$args"
  check "Cloud: field 1 is the typed ID" test "${f[0]:-}" = "$id"
  check "Cloud: field 2 is the student's ID ($student)" test "${f[1]:-}" = "$student"
  check "Cloud: field 3 is \"cloud\"" test "${f[2]:-}" = cloud
  check "Cloud: field 4 is a scrambled password" test -n "${f[3]:-}" -a "${f[3]:-}" != "$user_pw"
}

# --- 4. Two Cloud workstations and one pupil's session -----------------------------------------
# Each workstation is the same launcher with its own machine id; the server keeps which one
# holds the pupil's session (MAC) and logs each access with the workstation's tag.
workstation_tag() {  # machine id -> the tag the launcher derives from it
  printf 'Veltrano workstation tag\n%s' "$1" | sha256sum | cut -c1-16 | tr a-f A-F
}

psql_on() {  # database, statement -> rows
  (set -a; . "$PG_ENV"; set +a
   PGPASSWORD="$VX_PG_ADMIN_PASSWORD" psql -h "$VX_PG_HOST" -p "$VX_PG_PORT" -U "$VX_PG_ADMIN_USER" \
     -d "$1" -At -c "$2") 2>&1
}

# The take-over question: the message box titled like the system, over the launcher.
question_box() {
  BOX="$(xdotool search --all --onlyvisible --pid "$LAUNCHER_PID" --name 'Veltrano: Login' 2>/dev/null | head -n 1)"
  [ -n "$BOX" ]
}

# Presses keys on the question box until it closes (a key sent before it has the
# keyboard is lost).
answer_box() {
  local _
  for _ in 1 2 3 4 5; do
    focus "$BOX"; sleep 0.3
    press "$@"; sleep 1
    question_box || return 0
  done
  return 1
}

ended_or_back() { ended || { ! question_box && login_panel_shown; }; }

cloud_login_on() {  # workstation (a|b), answer to a take-over question (si|no|none) -> LOGIN_RESULT
  local ws="$1" answer="$2"
  LOGIN_RESULT=""
  export VX_WORKSTATION_MACHINE_ID_FILE="$WORK/machine-id-$ws"
  open_login "$CLOUD" "cloud-$ws-$answer" || { unset VX_WORKSTATION_MACHINE_ID_FILE; stop_launcher; return; }
  type_text "$CLOUD_ID"; press Return
  type_text alumno; press Return
  type_text "$CLOUD_PW"; press Return
  if [ "$answer" != none ]; then
    if wait_until 30 question_box; then
      sleep 0.5  # the box takes the keyboard once it is shown
      shoot "cloud-$ws-$answer-question"
      if [ "$answer" = si ]; then answer_box Return; else answer_box Tab space; fi ||
        LOGIN_RESULT="question-not-answered"
    else
      LOGIN_RESULT="no-question"
    fi
  fi
  # The launcher ends after the panel start, or its login panel comes back after a refusal.
  sleep 1
  wait_until 40 ended_or_back
  if ended; then
    wait_end 5
    [ -n "$LOGIN_RESULT" ] || LOGIN_RESULT="panel"
  else
    [ -n "$LOGIN_RESULT" ] || LOGIN_RESULT="refused"
    shoot "cloud-$ws-$answer-refused"
    # Esc closes the window (and runs its clean-up).
    if main_window; then focus "$WID"; press Escape; fi
    wait_end 15 || stop_launcher
  fi
  unset VX_WORKSTATION_MACHINE_ID_FILE
}

cloud_two_workstations() {
  note "Cloud: two workstations, one pupil"
  [ -n "$PG_ENV" ] && [ -d "$CLOUD" ] || { fail "two workstations: the Cloud demo is there"; return; }
  local institution="${CLOUD_PREFIX}_i00001" distributor="${CLOUD_PREFIX}_distribuidor"
  printf '%s\n' 6e1f0b2a9c8d47e5b3a2c1d0e9f8a7b6 >"$WORK/machine-id-a"
  printf '%s\n' 0a1b2c3d4e5f46a7b8c9d0e1f2a3b4c5 >"$WORK/machine-id-b"
  local tag_a tag_b
  tag_a="$(workstation_tag 6e1f0b2a9c8d47e5b3a2c1d0e9f8a7b6)"
  tag_b="$(workstation_tag 0a1b2c3d4e5f46a7b8c9d0e1f2a3b4c5)"
  psql_on "$institution" "UPDATE tbl_alumnos SET sesion = 0, mac = '' WHERE usu_ide = '$CLOUD_STUDENT';
                          UPDATE tbl_parametros SET grabarbitacoradeaccesos = 1;" >/dev/null
  psql_on "$distributor" "DELETE FROM tbl_bitacoradeaccesos;" >/dev/null
  : >"$CLOUD/panel-launches.log"
  session() { psql_on "$institution" "SELECT sesion::int || '|' || coalesce(mac, '') FROM tbl_alumnos WHERE usu_ide = '$CLOUD_STUDENT';"; }
  access_macs() { psql_on "$distributor" "SELECT string_agg(mac, ',' ORDER BY fechayhora) FROM tbl_bitacoradeaccesos WHERE usu_ide = '$CLOUD_STUDENT';"; }

  cloud_login_on a none
  check "workstation A: the pupil logs in (got $LOGIN_RESULT)" test "$LOGIN_RESULT" = panel
  check "workstation A holds the session with its own tag" test "$(session)" = "1|$tag_a"

  cloud_login_on b no
  check "workstation B is asked to take the session over and, answered No, is refused (got $LOGIN_RESULT)" \
    test "$LOGIN_RESULT" = refused
  check "No leaves workstation A's session untouched" test "$(session)" = "1|$tag_a"

  cloud_login_on b si
  check "workstation B, answered Sí, logs in (got $LOGIN_RESULT)" test "$LOGIN_RESULT" = panel
  check "Sí moves the session to workstation B" test "$(session)" = "1|$tag_b"

  cloud_login_on a si
  check "workstation A takes it back on its next run (got $LOGIN_RESULT)" test "$LOGIN_RESULT" = panel
  check "workstation A's tag is the same on every run" test "$(session)" = "1|$tag_a"
  check "the access log holds A, B, A with each workstation's tag" \
    test "$(access_macs)" = "$tag_a,$tag_b,$tag_a"
  check "three panels were started" test "$(log_lines "$CLOUD/panel-launches.log")" -eq 3
}

local_login
if [ -x /usr/lib/postgresql/15/bin/initdb ]; then
  cloud_login
  cloud_two_workstations
else
  fail "PostgreSQL 15 is not installed for the Cloud run"
fi

for f in "$WORK"/*.log "$WORK"/*/"Base de datos"/LogVX.txt; do
  [ -s "$f" ] || continue
  case "$(basename "$f")" in pg.log) continue ;; esac
  echo "---- ${f#"$WORK"/}"; tail -n 20 "$f"
done
if grep -qs "ValidaFechaDeUltimaSincronizacion no está disponible" "$WORK"/*/"Base de datos"/LogVX.txt; then
  echo "NOTE: this build has no overdue-parameter check installed (ValidaFechaDeUltimaSincronizacion);"
  echo "NOTE: every login stops there until the USB import is wired into the program, so no panel starts."
fi
finish
