#!/usr/bin/env bash
# Installs what is missing, builds, starts a private PostgreSQL cluster, checks the layers'
# includes (scripts/layers.py) and runs every test:
# once in the normal build, once in a build instrumented with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), then every fuzz target for a bounded time
# (scripts/fuzz.sh); the Debian package is built, checked and, as root, installed and tried
# (scripts/package-check.sh). VX_SKIP_SANITIZE=1, VX_SKIP_FUZZ=1 or VX_SKIP_PACKAGE=1 leave a
# stage out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
SAN_BUILD_DIR="${SAN_BUILD_DIR:-build-asan}"

cleanup() { [ -n "${VX_PG_ENV:-}" ] && bash scripts/pg-cluster.sh stop "$VX_PG_ENV" || true; }
trap cleanup EXIT
if [ -f scripts/pg-cluster.sh ]; then
  VX_PG_ENV="$(mktemp -d /tmp/vx-pg-env.XXXXXX)/env"
  bash scripts/pg-cluster.sh start "$VX_PG_ENV"
  set -a; . "$VX_PG_ENV"; set +a
fi

export QT_QPA_PLATFORM=offscreen
status=0
stage() { echo; echo "=== $*"; }

stage "layers (scripts/layers.py)"
python3 scripts/layers.py || status=1

stage "tests ($BUILD_DIR)"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 300 || status=1

if [ "${VX_SKIP_PACKAGE:-0}" != 1 ]; then
  stage "Debian package (scripts/package-check.sh)"
  bash scripts/package-check.sh || status=1
fi

if [ "${VX_SKIP_SANITIZE:-0}" != 1 ]; then
  stage "tests under AddressSanitizer and UBSan ($SAN_BUILD_DIR)"
  (
    # Also while building: test discovery runs the instrumented test programs.
    # Leak detection stays on by default; the launcher and the widget tests turn it off in
    # their own defaults (Qt keeps event and window allocations until the process ends).
    export ASAN_OPTIONS="check_initialization_order=1:strict_init_order=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
    # -O1 keeps the instrumented build and its run short while the reports stay readable.
    BUILD_DIR="$SAN_BUILD_DIR" bash scripts/build.sh -DVX_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG"
    # Two tests use up every file descriptor of a child on purpose; the sanitizer runtime
    # needs descriptors of its own there, so they run in the normal build only.
    ctest --test-dir "$SAN_BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600 \
      -E '^(ConnLocal\.NoFileHandlesLeftMeansTooManyUsers|JetErrors\.TooManyOpenFiles)$'

  ) || status=1
fi

if [ "${VX_SKIP_FUZZ:-0}" != 1 ]; then
  stage "fuzzing (scripts/fuzz.sh, ${FUZZ_SECONDS:-60}s per target)"
  bash scripts/fuzz.sh || status=1
fi
exit $status
