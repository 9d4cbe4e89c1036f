#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan, in build-fuzz/) and
# runs each for a bounded time; fails when any target crashes, leaks or hangs.
#
#   fuzz.sh [target ...]      only the named targets (connection_string dialect ...)
#
# FUZZ_SECONDS (default 60) is the time per target; FUZZ_JOBS (default: the cores) targets run at
# a time, each on its own core. Every run first replays the kept
# crash inputs in fuzz/regressions/<target>/; a new crash input is written there, so
# that once its fault is fixed it is committed and replayed from then on (the test
# suite replays the same folders). New coverage inputs stay in the build folder; the
# committed seeds are fuzz/corpus/<target>/.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"
SECONDS_EACH="${FUZZ_SECONDS:-60}"
ALL=(connection_string dialect registry_path download profile_fields)
if [ $# -gt 0 ]; then SELECTED=("$@"); else SELECTED=("${ALL[@]}"); fi

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -DVX_BUILD_FUZZ=ON -DVX_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" >/dev/null || exit 1
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${SELECTED[@]/#/fuzz_}" || exit 1

HERE="$PWD"
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$HERE/tests/sanitizers/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

# Inputs up to 8 KiB for every target (the dialect translator is iterative, so deep
# nesting is part of what it is fuzzed with).
max_len() {
  echo 8192
}

# One target's replay and run; its output goes to its own log, its status is the result.
fuzz_one() {
  local t="$1" exe="$BUILD_DIR/fuzz/fuzz_$1" regressions="fuzz/regressions/$1" work="$BUILD_DIR/fuzz-corpus/$1"
  mkdir -p "$regressions" "$work"
  local kept=()
  mapfile -t kept < <(find "$regressions" -type f ! -name .gitkeep | sort)
  if [ ${#kept[@]} -gt 0 ]; then
    "$exe" -rss_limit_mb=2048 "${kept[@]}" || { echo "fuzz_$t: a kept crash input fails again"; return 1; }
  fi
  "$exe" -max_total_time="$SECONDS_EACH" -max_len="$(max_len "$t")" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$regressions/" "$work" "fuzz/corpus/$t"
  local rc=$?
  [ $rc -eq 0 ] || { echo "fuzz_$t: failed (status $rc); the input is in $regressions/"; return 1; }
}

# libFuzzer uses one core: the targets run side by side, one per core, each for its full time.
JOBS="${FUZZ_JOBS:-$(nproc)}"
LOGS="$(mktemp -d /tmp/vx-fuzz.XXXXXX)"
declare -A pid_of=()
for t in "${SELECTED[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  fuzz_one "$t" >"$LOGS/$t.log" 2>&1 &
  pid_of[$t]=$!
done
failed=()
for t in "${SELECTED[@]}"; do
  wait "${pid_of[$t]}" || failed+=("$t")
  echo "=== fuzz_$t"
  cat "$LOGS/$t.log"
done
rm -rf "$LOGS"

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "every fuzz target ran ${SECONDS_EACH}s without a fault"
