#!/usr/bin/env bash
# Installs what is missing, builds, lays out a demo installation under demo/ and starts
# the launcher, on a virtual display when there is no display.
#
#   run-demo.sh          Local mode: the platform database is a file in the demo folder.
#                        A Local demo that already exists is kept with its data (only the
#                        program is refreshed); `vx-admin demo --dir demo --force` starts afresh.
#   run-demo.sh sin-ruta Local mode, but the station does not know where the platform database
#                        is: the launcher asks for its folder ("Servidor Veltrano" in the demo)
#   run-demo.sh cloud    Cloud mode: distributor and institution databases on a private
#                        PostgreSQL cluster that lives while the launcher runs
set -euo pipefail
cd "$(dirname "$0")/.."
MODE="${1:-${DEMO_MODE:-local}}"
case "$MODE" in
  local|cloud|sin-ruta) ;;
  *) echo "usage: $0 [local|cloud|sin-ruta]" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
DEMO_DIR="${DEMO_DIR:-$PWD/demo}"

run_launcher() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1366x768x24" "$DEMO_DIR/ORVXLogIn"
  else
    "$DEMO_DIR/ORVXLogIn"
  fi
}

if [ "$MODE" = local ]; then
  if [ -f "$DEMO_DIR/launcher.ini" ] && [ -f "$DEMO_DIR/Base de datos/VXDataBase.mdb" ] \
     && [ -f "$DEMO_DIR/VXDBMSLocal.vxx" ]; then
    echo "run-demo: keeping the demo in $DEMO_DIR (its users were listed when it was created)"
    install -m 0755 "$BUILD_DIR/src/ORVXLogIn" "$DEMO_DIR/ORVXLogIn"
  else
    "$BUILD_DIR/tools/vx-admin" demo --dir "$DEMO_DIR" --force --launcher "$BUILD_DIR/src/ORVXLogIn"
  fi
  run_launcher
  exit
fi

if [ "$MODE" = sin-ruta ]; then
  "$BUILD_DIR/tools/vx-admin" demo --dir "$DEMO_DIR" --mode sin-ruta --force --launcher "$BUILD_DIR/src/ORVXLogIn"
  run_launcher
  exit
fi

# A fresh cluster per run: the demo's databases are made anew and go with it.
PG_ENV="$(mktemp /tmp/vx-demo-pg.XXXXXX)"
stop_cluster() { bash scripts/pg-cluster.sh stop "$PG_ENV" >/dev/null 2>&1 || true; rm -f "$PG_ENV"; }
trap stop_cluster EXIT
bash scripts/pg-cluster.sh start "$PG_ENV"
set -a
# shellcheck disable=SC1090
. "$PG_ENV"
set +a
"$BUILD_DIR/tools/vx-admin" demo --dir "$DEMO_DIR" --mode cloud --force --launcher "$BUILD_DIR/src/ORVXLogIn"
run_launcher
