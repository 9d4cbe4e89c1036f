#!/usr/bin/env bash
# Installs what is missing, builds, lays out a demo installation under demo/ and starts
# the launcher, on a virtual display when there is no display. Local mode by default;
# DEMO_MODE=cloud provisions the server named by VX_PG_* (e.g. one started with
# scripts/pg-cluster.sh) instead.
#
# A demo that already exists is kept with its data: only the program is refreshed.
# `vx-admin demo --dir DEMO_DIR --force` starts it afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
DEMO_DIR="${DEMO_DIR:-$PWD/demo}"
DEMO_MODE="${DEMO_MODE:-local}"

if [ -f "$DEMO_DIR/launcher.ini" ] && [ -f "$DEMO_DIR/Base de datos/VXDataBase.mdb" ]; then
  echo "run-demo: keeping the demo in $DEMO_DIR (its users were listed when it was created)"
  install -m 0755 "$BUILD_DIR/src/ORVXLogIn" "$DEMO_DIR/ORVXLogIn"
else
  "$BUILD_DIR/tools/vx-admin" demo --dir "$DEMO_DIR" --mode "$DEMO_MODE" --launcher "$BUILD_DIR/src/ORVXLogIn"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1366x768x24" "$DEMO_DIR/ORVXLogIn"
fi
exec "$DEMO_DIR/ORVXLogIn"
