#!/usr/bin/env bash
# Installs what is missing, builds, lays out a demo installation under demo/ (program,
# station database, settings, platform database) and starts the launcher.
#
#   run-demo.sh          Local mode: the platform database is a file in the demo folder
#   run-demo.sh cloud    Cloud mode: distributor and institution databases on a private
#                        PostgreSQL cluster that lives while the launcher runs
set -euo pipefail
cd "$(dirname "$0")/.."
MODE="${1:-${DEMO_MODE:-local}}"
case "$MODE" in
  local|cloud) ;;
  *) echo "usage: $0 [local|cloud]" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
DEMO_DIR="${DEMO_DIR:-$PWD/demo}"

if [ "$MODE" = local ]; then
  "$BUILD_DIR/tools/vx-admin" demo --dir "$DEMO_DIR"
  exec "$DEMO_DIR/ORVXLogIn"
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
"$BUILD_DIR/tools/vx-admin" demo --dir "$DEMO_DIR" --mode cloud --force
"$DEMO_DIR/ORVXLogIn"
