#!/usr/bin/env bash
# Builds the launcher, lays out demo installations and photographs its windows on a
# virtual 1366x768 display: build/screenshots/{splash,login-local,login-cloud,
# seleccionar-ruta,cambio-de-servidor,perfil}.png (the launcher window's area; the profile form
# trimmed to the windows on the screen), then login-local-x2 and perfil-x2 at QT_SCALE_FACTOR=2. The Cloud demo runs against a private PostgreSQL cluster
# that lives while the script runs. SHOTS_DOCS=1 also copies the README's pictures into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
[ -f "$BUILD_DIR/CMakeCache.txt" ] || cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --target ORVXLogIn vx-admin -j"$(nproc)" >/dev/null
OUT="$BUILD_DIR/screenshots"
mkdir -p "$OUT"
WORK="$(mktemp -d /tmp/vx-screens.XXXXXX)"

# The window is 439x445 and centred on the screen.
SCREEN_W=1366 SCREEN_H=768 WIN_W=439 WIN_H=445
WIN_X=$(( (SCREEN_W - WIN_W) / 2 )) WIN_Y=$(( (SCREEN_H - WIN_H) / 2 ))

exec 3< <(Xvfb -displayfd 1 -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp 2>/dev/null)
XVFB_PID=$!
read -r DISPLAY_NUM <&3
export DISPLAY=":$DISPLAY_NUM"
LAUNCHER_PID=""
PG_ENV="$WORK/pg.env"
cleanup() {
  [ -n "$LAUNCHER_PID" ] && kill "$LAUNCHER_PID" 2>/dev/null || true
  kill "$XVFB_PID" 2>/dev/null || true
  [ -s "$PG_ENV" ] && bash scripts/pg-cluster.sh stop "$PG_ENV" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

start() {  # mode [vx-admin demo options]
  local dir="$WORK/$1"
  # Fonts and components go into the demo folder, not the account's own folders.
  "$BUILD_DIR/tools/vx-admin" demo --dir "$dir" --mode "$@" --launcher "$BUILD_DIR/src/ORVXLogIn" \
    --set "workstation/component_folder=$dir/componentes" --set "workstation/font_folder=$dir/fuentes" >"$dir.txt"
  "$dir/ORVXLogIn" >/dev/null 2>&1 &
  LAUNCHER_PID=$!
}
stop() {
  kill "$LAUNCHER_PID" 2>/dev/null || true
  wait "$LAUNCHER_PID" 2>/dev/null || true
  LAUNCHER_PID=""
}
# The splash lasts as long as the start-up takes: wait until a point of its blue below the
# logo changes (login panel or another window), then let the window settle.
wait_past_splash() {
  local i colour
  for i in $(seq 1 60); do
    colour=$(import -window root -crop "1x1+$((WIN_X + 20))+$((WIN_Y + 300))" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -1)
    case "$colour" in ""|"#004F8E"|"#000000") ;; *) break ;; esac
    sleep 0.5
  done
  sleep 0.8
}
shoot() {  # name
  import -window root -crop "${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}" +repage "$OUT/$1.png"
  echo "$OUT/$1.png"
}

start local --db-folder "$WORK/local/Servidor Veltrano"
sleep 1.2; shoot splash
wait_past_splash; shoot login-local
# A double-click on the logo (Local mode, database in another folder) opens the server change.
xdotool mousemove $((WIN_X + WIN_W / 2)) $((WIN_Y + 64)) click --repeat 2 --delay 60 1
sleep 1; shoot cambio-de-servidor
stop

bash scripts/pg-cluster.sh start "$PG_ENV" >/dev/null
set -a
# shellcheck disable=SC1090
. "$PG_ENV"
set +a
start cloud
wait_past_splash; shoot login-cloud
stop

start sin-ruta
wait_past_splash; shoot seleccionar-ruta
stop

# A student who has not confirmed the profile yet gets the profile form at the first login.
start local --force
wait_past_splash
password="$(awk '$1 == "alumno.nuevo" && $2 == "contraseña" { print $3; exit }' "$WORK/local.txt")"
xdotool type --delay 30 -- alumno.nuevo; xdotool key Return
xdotool type --delay 30 -- "$password"; xdotool key Return
sleep 4
import -window root -trim +repage "$OUT/perfil.png"
echo "$OUT/perfil.png"
stop

# The same login and profile form at a device-pixel ratio of 2, on a display twice as large:
# nothing may be clipped.
kill "$XVFB_PID" 2>/dev/null || true
exec 3< <(Xvfb -displayfd 1 -screen 0 "$((SCREEN_W * 2))x$((SCREEN_H * 2))x24" -nolisten tcp 2>/dev/null)
XVFB_PID=$!
read -r DISPLAY_NUM <&3
export DISPLAY=":$DISPLAY_NUM"
export QT_SCALE_FACTOR=2
start local --force
sleep 6  # splash and start-up at twice the size
import -window root -trim +repage "$OUT/login-local-x2.png"; echo "$OUT/login-local-x2.png"
password="$(awk '$1 == "alumno.nuevo" && $2 == "contraseña" { print $3; exit }' "$WORK/local.txt")"
xdotool type --delay 30 -- alumno.nuevo; xdotool key Return
xdotool type --delay 30 -- "$password"; xdotool key Return
sleep 5
import -window root -trim +repage "$OUT/perfil-x2.png"; echo "$OUT/perfil-x2.png"
stop
unset QT_SCALE_FACTOR

if [ "${SHOTS_DOCS:-0}" = 1 ]; then
  mkdir -p docs
  for name in splash login-local login-cloud perfil; do
    convert "$OUT/$name.png" -strip -resize '360x360>' "docs/$name.png"
  done
  convert "$OUT/perfil-x2.png" -strip -resize '440x440>' "docs/perfil-x2.png"
  echo "docs/: splash, login-local, login-cloud, perfil"
fi
