#!/usr/bin/env bash
# Builds the Debian package of the last commit twice, from two clones in two folders of
# different names and depths, one after the other (so at two times) and with two umasks, and
# compares the two .deb files byte for byte; on a difference, diffoscope (when installed) says
# where. The compiler cache is off by default, so both builds really compile; REPRO_CCACHE=1
# lets them share it (quicker, but then the objects are compiled once).
set -euo pipefail
cd "$(dirname "$0")/.."
src="$PWD"
# Both builds are of this one commit, even if the checkout moves on while the first builds.
rev="$(git rev-parse HEAD)"
work="$(mktemp -d /tmp/vx-repro.XXXXXX)"
trap 'rm -rf "$work"' EXIT
[ "${REPRO_CCACHE:-0}" = 1 ] || export CCACHE_DISABLE=1
[ -z "$(git status --porcelain --untracked-files=no)" ] || echo "note: uncommitted changes are not part of the check"

build_once() {  # folder umask
  local dir="$1"
  mkdir -p "$(dirname "$dir")"
  git clone -q --no-local "$src" "$dir"
  git -C "$dir" checkout -q --detach "$rev"
  (cd "$dir" && umask "$2" && BUILD_DIR=build-repro bash scripts/package.sh | tail -n 1)
}
t0=$SECONDS
deb1="$(build_once "$work/a" 022)"
t1=$SECONDS
deb2="$(build_once "$work/second/folder-with-a-longer-name" 002)"
t2=$SECONDS
echo "first build $((t1 - t0)) s, second build $((t2 - t1)) s"
if cmp -s "$deb1" "$deb2"; then
  echo "reproducible: $(sha256sum "$deb1" | cut -d' ' -f1)  $(basename "$deb1") (commit $rev)"
  exit 0
fi
echo "NOT reproducible: the two packages differ" >&2
keep="${REPRO_KEEP:-/tmp/vx-repro-last}"
rm -rf "$keep"; mkdir -p "$keep"; cp "$deb1" "$keep/first.deb"; cp "$deb2" "$keep/second.deb"
if command -v diffoscope >/dev/null; then
  diffoscope --text "$keep/diffoscope.txt" "$keep/first.deb" "$keep/second.deb" || true
  head -n 200 "$keep/diffoscope.txt" >&2
fi
echo "both packages and the comparison are in $keep" >&2
exit 1
