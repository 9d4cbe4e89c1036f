#!/usr/bin/env bash
# Installs what is missing, builds, starts a private PostgreSQL cluster and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"

cleanup() { [ -n "${VX_PG_ENV:-}" ] && bash scripts/pg-cluster.sh stop "$VX_PG_ENV" || true; }
trap cleanup EXIT
if [ -f scripts/pg-cluster.sh ]; then
  VX_PG_ENV="$(mktemp -d /tmp/vx-pg-env.XXXXXX)/env"
  bash scripts/pg-cluster.sh start "$VX_PG_ENV"
  set -a; . "$VX_PG_ENV"; set +a
fi

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 300
