#!/usr/bin/env bash
# Installs what is missing, builds the launcher and vx-admin, lays out a demo installation under
# demo/ and starts the launcher.
#
#   run-demo.sh          Local mode: the platform database is a file in the demo folder. A Local
#                        demo that already exists is kept with its data (only the program is
#                        refreshed); any other demo left there (cloud, sin-ruta) is replaced.
#   run-demo.sh sin-ruta Local mode, but the station does not know where the platform database is:
#                        the launcher asks for its folder, demo-servidor/Servidor Veltrano (outside
#                        the program folder, which the launcher does not accept as a database folder)
#   run-demo.sh cloud    Cloud mode: distributor and institution databases on a private PostgreSQL
#                        cluster (TLS, its own authority) that lives while the launcher runs
#
# With a display the launcher opens there. Without one it runs on Qt's VNC platform: the script
# prints the port to point a VNC viewer at (DEMO_VNC_PORT chooses it). The demo users and their
# passwords are kept in demo/usuarios-demo.txt (owner only) and printed on every run. When a
# login succeeds, the line the stand-in panel received is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
MODE="${1:-${DEMO_MODE:-local}}"
case "$MODE" in
  local|cloud|sin-ruta) ;;
  *) echo "usage: $0 [local|cloud|sin-ruta]" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh
BUILD_TARGETS="ORVXLogIn vx-admin" bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
DEMO_DIR="${DEMO_DIR:-$PWD/demo}"
DATA_DIR="${DEMO_DATA_DIR:-$PWD/demo-servidor/Servidor Veltrano}"
USERS_FILE="$DEMO_DIR/usuarios-demo.txt"
MODE_FILE="$DEMO_DIR/.modo-demo"
PANEL_LOG="$DEMO_DIR/panel-launches.log"

# Qt wants a private runtime folder; a session without one (ssh, su, containers) gets its own.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ] || [ ! -O "$XDG_RUNTIME_DIR" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d /tmp/vx-runtime.XXXXXX)"
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$(( 20000 + RANDOM % 30000 ))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
  echo 5900
}

# create MODE [vx-admin demo options]: a fresh demo; its users go to an owner-only file.
create() {
  local mode="$1"; shift
  local out
  out="$("$BUILD_DIR/tools/vx-admin" demo --dir "$DEMO_DIR" --mode "$mode" --force \
           --launcher "$BUILD_DIR/src/ORVXLogIn" "$@")"
  (umask 077; printf '%s\n' "$out" | grep -v '^Las contraseñas no se guardan' >"$USERS_FILE")
  chmod 600 "$USERS_FILE"
  echo "$mode" >"$MODE_FILE"
}

show_users() {
  echo
  if [ -f "$USERS_FILE" ]; then
    sed -n '/^ID de la institución/p;/^Usuarios de demostración/,$p' "$USERS_FILE"
    echo "(datos de demostración, guardados en $USERS_FILE, legible solo por ti)"
  else
    echo "Los usuarios de esta demostración no se guardaron; para crearla de nuevo:"
    echo "  rm -rf '$DEMO_DIR' && bash scripts/run-demo.sh"
  fi
  echo
}

run_launcher() {
  local before=0 status=0
  [ -f "$PANEL_LOG" ] && before=$(wc -l <"$PANEL_LOG")
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "Iniciando el lanzador en tu pantalla..."
    "$DEMO_DIR/ORVXLogIn" || status=$?
  else
    local port="${DEMO_VNC_PORT:-$(free_port)}"
    echo "No hay pantalla (DISPLAY no está definido): el lanzador se muestra por VNC."
    echo "  Conecta un visor VNC a localhost:$port (por ejemplo: vncviewer localhost:$port)."
    echo "  Desde otro equipo: ssh -L $port:localhost:$port $(id -un)@$(hostname) y luego localhost:$port."
    echo "  Esta terminal espera hasta que el lanzador termine (Ctrl+C lo cierra)."
    QT_QPA_PLATFORM="vnc:size=1366x768:port=$port" "$DEMO_DIR/ORVXLogIn" || status=$?
  fi
  # The panel starts detached; give it a moment to write its line.
  local after=$before
  for _ in $(seq 1 30); do
    [ -f "$PANEL_LOG" ] && after=$(wc -l <"$PANEL_LOG")
    [ "$after" -gt "$before" ] && break
    sleep 0.1
  done
  if [ "$after" -gt "$before" ]; then
    echo
    echo "Inicio de sesión correcto. El panel de demostración recibió:"
    tail -n +"$((before + 1))" "$PANEL_LOG" | sed 's/^/  /'
    echo "(registro: $PANEL_LOG)"
  else
    echo "El lanzador terminó sin iniciar un panel (código $status)."
  fi
  return "$status"
}

if [ "$MODE" = local ]; then
  if [ "$(cat "$MODE_FILE" 2>/dev/null)" = local ] && [ -f "$DEMO_DIR/launcher.ini" ] \
     && [ -f "$DEMO_DIR/Base de datos/VXDataBase.mdb" ] && [ -f "$DEMO_DIR/VXDBMSLocal.vxx" ] \
     && [ -f "$USERS_FILE" ]; then
    echo "run-demo: se conserva la demostración Local de $DEMO_DIR con sus datos (programa actualizado)"
    install -m 0755 "$BUILD_DIR/src/ORVXLogIn" "$DEMO_DIR/ORVXLogIn"
  else
    create local
  fi
  show_users
  run_launcher
  exit
fi

if [ "$MODE" = sin-ruta ]; then
  mkdir -p "$DATA_DIR"
  create sin-ruta --db-folder "$DATA_DIR"
  show_users
  echo "El lanzador pedirá la carpeta de la base de datos: elige"
  echo "  $DATA_DIR"
  echo
  run_launcher
  exit
fi

# A fresh cluster per run: the demo's databases are made anew and go with it.
PG_ENV="$(mktemp /tmp/vx-demo-pg.XXXXXX)"
stop_cluster() {
  bash scripts/pg-cluster.sh stop "$PG_ENV" >/dev/null 2>&1 || true
  rm -f "$PG_ENV"
  case "${XDG_RUNTIME_DIR:-}" in /tmp/vx-runtime.*) rm -rf "$XDG_RUNTIME_DIR" ;; esac
}
trap stop_cluster EXIT
bash scripts/pg-cluster.sh start "$PG_ENV" tls
set -a
# shellcheck disable=SC1090
. "$PG_ENV"
set +a
create cloud
show_users
run_launcher
