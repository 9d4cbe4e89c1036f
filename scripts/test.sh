#!/usr/bin/env bash
# Installs what is missing, builds, starts a private PostgreSQL cluster, checks the layers'
# includes (scripts/layers.py) and runs every test:
# once in the normal build, once in a build instrumented with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), then every fuzz target for a bounded time
# (scripts/fuzz.sh); the Debian package is built, checked and, as root, installed and tried
# (scripts/package-check.sh, beside the sanitizer build). VX_SKIP_SANITIZE=1, VX_SKIP_FUZZ=1
# or VX_SKIP_PACKAGE=1 leave a stage out.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each stage's wall time, printed as it ends and again all together at the end.
TIMES=()
record() {  # name seconds status
  TIMES+=("$(printf '%-34s %4d:%02d%s' "$1" $(($2 / 60)) $(($2 % 60)) "$([ "$3" -eq 0 ] || echo '  (failed)')")")
  echo "--- $1: $2 s"
}
timed() {
  local name="$1" t0=$SECONDS rc=0; shift
  "$@" || rc=$?
  record "$name" $((SECONDS - t0)) $rc
  return $rc
}
summary() {
  echo; echo "=== stage times (wall, min:s)"
  printf '%s\n' "${TIMES[@]}"
  printf '%-34s %4d:%02d\n' "total" $((SECONDS / 60)) $((SECONDS % 60))
}
cleanup() {
  [ -n "${PKG_PID:-}" ] && wait "$PKG_PID"  # the package check purges what it installed
  [ -n "${VX_PG_ENV:-}" ] && bash scripts/pg-cluster.sh stop "$VX_PG_ENV" || true
  summary
}
trap cleanup EXIT
timed "install (scripts/install-deps.sh)" bash scripts/install-deps.sh
timed "configure and build" bash scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
SAN_BUILD_DIR="${SAN_BUILD_DIR:-build-asan}"

if [ -f scripts/pg-cluster.sh ]; then
  VX_PG_ENV="$(mktemp -d /tmp/vx-pg-env.XXXXXX)/env"
  bash scripts/pg-cluster.sh start "$VX_PG_ENV"
  set -a; . "$VX_PG_ENV"; set +a
fi

export QT_QPA_PLATFORM=offscreen
status=0
stage() { echo; echo "=== $*"; }

stage "layers (scripts/layers.py)"
timed "layers" python3 scripts/layers.py || status=1

stage "tests ($BUILD_DIR)"
timed "tests" ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 300 || status=1

# The package check mostly waits (installs, a virtual display, logins typed in): it runs
# beside the sanitizer build, and its output follows when both are done.
PKG_PID=""
if [ "${VX_SKIP_PACKAGE:-0}" != 1 ]; then
  PKG_LOG="$(mktemp /tmp/vx-package-check.XXXXXX)"
  (t0=$SECONDS; rc=0; bash scripts/package-check.sh >"$PKG_LOG" 2>&1 || rc=$?
   echo "$((SECONDS - t0)) $rc" >"$PKG_LOG.status") &
  PKG_PID=$!
fi
package_stage() {
  [ -n "$PKG_PID" ] || return 0
  wait "$PKG_PID"; PKG_PID=""
  stage "Debian package (scripts/package-check.sh, run beside the sanitizer build)"
  cat "$PKG_LOG"
  local secs=0 rc=1
  read -r secs rc <"$PKG_LOG.status" || true
  rm -f "$PKG_LOG" "$PKG_LOG.status"
  record "package (beside the sanitizer build)" "$secs" "$rc"
  [ "$rc" -eq 0 ] || status=1
}

if [ "${VX_SKIP_SANITIZE:-0}" != 1 ]; then
  stage "tests under AddressSanitizer and UBSan ($SAN_BUILD_DIR)"
  # Also while building: test discovery runs the instrumented test programs.
  # Leak detection stays on by default; the launcher and the widget tests turn it off in
  # their own defaults (Qt keeps event and window allocations until the process ends).
  export ASAN_OPTIONS="check_initialization_order=1:strict_init_order=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
  # -O1 keeps the instrumented build and its run short while the reports stay readable.
  san_built=0
  timed "sanitizer build" env BUILD_DIR="$SAN_BUILD_DIR" bash scripts/build.sh -DVX_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" && san_built=1
  package_stage
  if [ $san_built = 1 ]; then
    # Two tests use up every file descriptor of a child on purpose; the sanitizer runtime
    # needs descriptors of its own there, so they run in the normal build only.
    timed "sanitizer tests" ctest --test-dir "$SAN_BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 600 \
      -E '^(ConnLocal\.NoFileHandlesLeftMeansTooManyUsers|JetErrors\.TooManyOpenFiles)$' || status=1
  else
    status=1
  fi
  unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
fi

package_stage

if [ "${VX_SKIP_FUZZ:-0}" != 1 ]; then
  stage "fuzzing (scripts/fuzz.sh, ${FUZZ_SECONDS:-60}s per target)"
  timed "fuzzing" bash scripts/fuzz.sh || status=1
fi
exit $status
