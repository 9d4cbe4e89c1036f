#!/usr/bin/env bash
# Installs what is missing, builds, lays out a demo installation under demo/ and starts
# the launcher, on a virtual display when there is no display.
#   DEMO_MODE=local|cloud|sin-ruta   (default local)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
DEMO_DIR="${DEMO_DIR:-$PWD/demo}"
DEMO_MODE="${DEMO_MODE:-local}"

# vx-admin lays out the full demo (institution, users) when it has the subcommand;
# otherwise the layout tool gives the launcher what it needs to reach its login panel.
if ! "$BUILD_DIR/tools/vx-admin" demo --dir "$DEMO_DIR" --mode "$DEMO_MODE" >/dev/null 2>&1; then
  "$BUILD_DIR/tools/vx-demo/vx-demo-layout" --dir "$DEMO_DIR" --mode "$DEMO_MODE" >/dev/null
fi
install -m 755 "$BUILD_DIR/src/ORVXLogIn" "$DEMO_DIR/ORVXLogIn"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1366x768x24" "$DEMO_DIR/ORVXLogIn"
fi
exec "$DEMO_DIR/ORVXLogIn"
