#!/usr/bin/env bash
# Runs the whole suite, both stages (normal and sanitizers), ROUNDS times in a row (default 3)
# while stress-ng keeps every core busy, and stops at the first failing round. Shows that no
# test depends on how fast the machine is. The first round builds what is missing.
#
#   busy-check.sh [rounds]       BUSY_CPU (default 4) stress-ng workers alongside
set -uo pipefail
cd "$(dirname "$0")/.."
ROUNDS="${1:-3}"
command -v stress-ng >/dev/null || { apt-get install -y -q stress-ng >/dev/null || exit 1; }
stress-ng --cpu "${BUSY_CPU:-4}" --timeout 0 --quiet &
STRESS=$!
trap 'kill "$STRESS" 2>/dev/null; wait "$STRESS" 2>/dev/null' EXIT
for round in $(seq 1 "$ROUNDS"); do
  echo "=== round $round of $ROUNDS, $(uptime)"
  if ! VX_SKIP_PACKAGE=1 VX_SKIP_FUZZ=1 bash scripts/test.sh; then
    echo "busy-check: round $round failed"; exit 1
  fi
done
echo "busy-check: $ROUNDS rounds passed with ${BUSY_CPU:-4} stress-ng workers alongside"
