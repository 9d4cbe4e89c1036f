#!/usr/bin/env bash
# Builds the benchmarks (Release, in their own build folder) and runs them all; each
# prints its figures and fails when it misses its goal. Not part of CI.
#
#   bench.sh [bench_name ...]     only the named benchmarks
#
# The start-up benchmark runs on a virtual X display (Xvfb) when there is no display;
# BENCH_QPA=offscreen measures on Qt's offscreen platform instead. The Cloud login
# benchmark runs against a private PostgreSQL cluster started for the run; the login storm
# (bench/storm/storm.sh) starts its own cluster and PgBouncer, or its own highly available
# pair (scripts/pg-ha.sh) for the failover storm. The Local storm (bench/storm/local_storm.sh)
# keeps its generated platform files in /tmp/vx-local-storm-cache.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BENCH_BUILD_DIR:-build-bench}"
ALL=(bench_db bench_login_lookup bench_maintenance_upgrade bench_local_login bench_startup_scaling bench_cloud_login bench_cloud_storm bench_local_storm bench_startup bench_download)
if [ $# -gt 0 ]; then SELECTED=("$@"); else SELECTED=("${ALL[@]}"); fi

cmake -S . -B "$BUILD_DIR" -DVX_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build "$BUILD_DIR" --target "${SELECTED[@]}" -j"$(nproc)" || exit 1

PG_ENV=""
cleanup() { [ -n "$PG_ENV" ] && bash scripts/pg-cluster.sh stop "$PG_ENV" >/dev/null 2>&1; [ -n "$PG_ENV" ] && rm -f "$PG_ENV"; }
trap cleanup EXIT

failed=()
for b in "${SELECTED[@]}"; do
  exe="$BUILD_DIR/bench/$b"
  echo "=== $b"
  case "$b" in
    bench_cloud_login)
      if [ -z "${VX_PG_PORT:-}" ]; then
        PG_ENV="$(mktemp /tmp/vx-bench-pg.XXXXXX)"
        bash scripts/pg-cluster.sh start "$PG_ENV" >/dev/null || { failed+=("$b"); continue; }
        set -a; . "$PG_ENV"; set +a
      fi
      QT_QPA_PLATFORM=offscreen "$exe" ;;
    bench_cloud_storm)
      # Its own clusters; the pooled run and the fault run have goals, the direct run is the
      # comparison (no pooler, the server's 60 connections). The highly available pair
      # (scripts/pg-ha.sh) without a fault is held to the pooled run's median login, and with
      # its primary killed half-way to the failover goals.
      figures="$(mktemp /tmp/vx-bench-storm.XXXXXX)"
      bash bench/storm/storm.sh "$BUILD_DIR" --scenario pooled --goals --figures "$figures" &&
        { bash bench/storm/storm.sh "$BUILD_DIR" --scenario direct; true; } &&
        bash bench/storm/storm.sh "$BUILD_DIR" --scenario fault --goals &&
        bash bench/storm/storm.sh "$BUILD_DIR" --scenario ha --goals --baseline "$figures" &&
        bash bench/storm/storm.sh "$BUILD_DIR" --scenario failover --goals
      rc=$?; rm -f "$figures"; (exit $rc) ;;
    bench_local_storm)
      # One shared Local file (made once, cached): the usual morning against its goals, then
      # the first start of the day (one workstation reads the whole file for the day's
      # check while the others log in) and a workstation that hangs inside a transaction;
      # those two are figures, not goals.
      bash bench/storm/local_storm.sh "$BUILD_DIR" --goals &&
        { bash bench/storm/local_storm.sh "$BUILD_DIR" --scenario first; true; } &&
        { bash bench/storm/local_storm.sh "$BUILD_DIR" --scenario hang; true; } ;;
    bench_startup)
      if [ "${BENCH_QPA:-}" = offscreen ]; then
        QT_QPA_PLATFORM=offscreen "$exe"
      elif [ -n "${DISPLAY:-}" ]; then
        env -u QT_QPA_PLATFORM "$exe"
      else
        env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1366x768x24" "$exe"
      fi ;;
    *)
      QT_QPA_PLATFORM=offscreen "$exe" ;;
  esac
  rc=$?
  [ $rc -eq 0 ] || failed+=("$b")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "goals missed or runs failed: ${failed[*]}"
  exit 1
fi
echo "every benchmark met its goal"
