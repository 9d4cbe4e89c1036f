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
#   run-demo.sh cloud-ha Cloud mode on a highly available pair (scripts/pg-ha.sh: pg_auto_failover,
#                        primary and synchronous standby); the launcher names both (failover
#                        partner). The script prints the command that kills the primary.
#
# With a display the launcher opens there. Without one it opens on a private X display served
# over VNC (TigerVNC's Xvnc) that listens on the loopback interface only: the script prints the
# port (DEMO_VNC_PORT chooses it) and the SSH tunnel that reaches it from another computer.
# The script follows the launcher until it ends, also across the restarts the launcher makes
# of itself (a database folder chosen, a repair, a USB import). The demo users and their
# passwords are kept in demo/usuarios-demo.txt (owner only) and printed on every run. When a
# login succeeds, the line the stand-in panel received is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
MODE="${1:-${DEMO_MODE:-local}}"
case "$MODE" in
  local|cloud|cloud-ha|sin-ruta) ;;
  *) echo "usage: $0 [local|cloud|cloud-ha|sin-ruta]" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh
BUILD_DIR="${BUILD_DIR:-build}"
if [ ! -x "$BUILD_DIR/src/ORVXLogIn" ] || [ ! -x "$BUILD_DIR/tools/vx-admin" ]; then
  echo "run-demo: primera compilación del lanzador y de vx-admin; en una máquina de 2 núcleos libre"
  echo "tarda unos 8 minutos (más si otros trabajos comparten los procesadores)."
fi
BUILD_TARGETS="ORVXLogIn vx-admin" bash scripts/build.sh
DEMO_DIR="${DEMO_DIR:-$PWD/demo}"
DATA_DIR="${DEMO_DATA_DIR:-$PWD/demo-servidor/Servidor Veltrano}"
USERS_FILE="$DEMO_DIR/usuarios-demo.txt"
MODE_FILE="$DEMO_DIR/.modo-demo"
PANEL_LOG="$DEMO_DIR/panel-launches.log"

# Every launcher of this run, the first and those it starts in its place, carries this mark.
RUN_MARK="$$.$RANDOM$RANDOM"

# The launchers of this run still alive: this demo's program carrying this run's mark.
launcher_pids() {
  local exe p
  exe="$(readlink -f "$DEMO_DIR/ORVXLogIn")"
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$exe" ] || continue
    grep -qzxF "VX_DEMO_RUN=$RUN_MARK" "$p/environ" 2>/dev/null && echo "${p#/proc/}"
  done
  return 0
}

stop_launchers() {
  local pid
  for pid in $(launcher_pids); do kill "$pid" 2>/dev/null || true; done
}

# What this run started, taken down when it ends: after the last launcher it followed.
OWN_RUNTIME="" XVNC_PID="" PG_ENV="" CLUSTER=scripts/pg-cluster.sh
[ "$MODE" = cloud-ha ] && CLUSTER=scripts/pg-ha.sh
cleanup() {
  if [ -n "$XVNC_PID" ]; then kill "$XVNC_PID" 2>/dev/null || true; wait "$XVNC_PID" 2>/dev/null || true; fi
  if [ -n "$PG_ENV" ]; then bash "$CLUSTER" stop "$PG_ENV" >/dev/null 2>&1 || true; rm -f "$PG_ENV"; fi
  if [ -n "$OWN_RUNTIME" ]; then rm -rf "$OWN_RUNTIME"; fi
}
trap cleanup EXIT
trap 'echo; echo "Interrumpido: se cierra el lanzador."; stop_launchers; exit 130' INT TERM

# Qt wants a private runtime folder; a session without one (ssh, su, containers) gets its own.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ] || [ ! -O "$XDG_RUNTIME_DIR" ]; then
  OWN_RUNTIME="$(mktemp -d /tmp/vx-runtime.XXXXXX)"
  XDG_RUNTIME_DIR="$OWN_RUNTIME"
  export XDG_RUNTIME_DIR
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

# A private X display served by VNC on the loopback interface only, without a password: only
# this machine reaches it (another computer through an SSH tunnel). Sets DISPLAY.
start_vnc_display() {
  local port="$1" ready="$XDG_RUNTIME_DIR/vx-demo-display.$$"
  if ! command -v Xvnc >/dev/null; then
    echo "run-demo: falta Xvnc (paquete tigervnc-standalone-server); ejecuta scripts/install-deps.sh" >&2
    exit 1
  fi
  : >"$ready"
  Xvnc -displayfd 3 -geometry 1366x768 -depth 24 -rfbport "$port" -localhost -SecurityTypes None \
    -AlwaysShared -nolisten tcp -desktop "Veltrano demo" 3>"$ready" >"$XDG_RUNTIME_DIR/vx-demo-xvnc.log" 2>&1 &
  XVNC_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$ready" ] && break
    if ! kill -0 "$XVNC_PID" 2>/dev/null; then
      echo "run-demo: el servidor VNC no arrancó:" >&2
      tail -n 5 "$XDG_RUNTIME_DIR/vx-demo-xvnc.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  [ -s "$ready" ] || { echo "run-demo: el servidor VNC no respondió" >&2; exit 1; }
  DISPLAY=":$(head -n 1 "$ready")" QT_QPA_PLATFORM=xcb
  export DISPLAY QT_QPA_PLATFORM
  rm -f "$ready"
}

run_launcher() {
  local before=0 status=0 pids pid restarted=0
  [ -f "$PANEL_LOG" ] && before=$(wc -l <"$PANEL_LOG")
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "Iniciando el lanzador en tu pantalla..."
  else
    local port="${DEMO_VNC_PORT:-$(free_port)}"
    start_vnc_display "$port"
    echo "No hay pantalla (DISPLAY no está definido): el lanzador se muestra por VNC, solo en este equipo."
    echo "  Conecta un visor VNC a localhost:$port (por ejemplo: vncviewer localhost:$port)."
    echo "  Desde otro equipo, primero un túnel SSH: ssh -N -L $port:localhost:$port $(id -un)@$(hostname)"
    echo "  y luego el visor a localhost:$port en ese equipo."
  fi
  echo "  Esta terminal espera hasta que el lanzador termine (Ctrl+C lo cierra)."
  VX_DEMO_RUN="$RUN_MARK" "$DEMO_DIR/ORVXLogIn" || status=$?
  # A launcher that restarts itself starts its successor and ends: follow that one, and
  # the ones it starts in turn, until the last one ends.
  while pids="$(launcher_pids)"; [ -n "$pids" ]; do
    [ "$restarted" = 1 ] || echo "El lanzador se reinició; esta terminal lo sigue esperando."
    restarted=1
    for pid in $pids; do tail --pid="$pid" -f /dev/null; done
  done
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
  elif [ "$restarted" = 1 ]; then
    echo "El lanzador terminó sin iniciar un panel."
  else
    echo "El lanzador terminó sin iniciar un panel (código $status)."
  fi
  # The exit status of a launcher started in the first one's place is not known here.
  [ "$restarted" = 1 ] && return 0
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
bash "$CLUSTER" start "$PG_ENV" tls
set -a
# shellcheck disable=SC1090
. "$PG_ENV"
set +a
create cloud
if [ "$MODE" = cloud-ha ]; then
  # The station names the primary; the standby comes in as the failover partner.
  export VX_SERVER_FAILOVER_PARTNER="127.0.0.1,$VX_PGHA_NODE2_PORT"
  echo "Pareja de alta disponibilidad: primario 127.0.0.1:$VX_PGHA_NODE1_PORT, en espera 127.0.0.1:$VX_PGHA_NODE2_PORT."
  echo "Para matar el primario durante la demostración: bash scripts/pg-ha.sh kill-primary $PG_ENV"
fi
show_users
run_launcher
