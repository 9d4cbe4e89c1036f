#!/usr/bin/env bash
# Installs what is missing, builds, lays out a demo installation in Local mode under
# demo/ (program, station database, platform database, settings) and starts the launcher.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
DEMO_DIR="${DEMO_DIR:-$PWD/demo}"
"$BUILD_DIR/tools/vx-admin" demo --dir "$DEMO_DIR"
exec "$DEMO_DIR/ORVXLogIn"
