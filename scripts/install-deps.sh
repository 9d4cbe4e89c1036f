#!/usr/bin/env bash
# Installs the Debian 12 packages the launcher, its tools and its tests need.
# Idempotent; run as root (or through sudo) on a fresh machine.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  ninja-build mold ccache            # the build: generator, linker, compiler cache
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl1-mesa-dev
  libsqlcipher-dev sqlcipher
  libpq-dev postgresql
  libcurl4-openssl-dev
  libsodium-dev
  qtkeychain-qt6-dev
  libgtest-dev libgmock-dev googletest
  libcpp-httplib-dev libssl-dev openssl
  libbenchmark-dev
  clang libclang-rt-14-dev          # libFuzzer and the sanitizer runtimes (scripts/fuzz.sh)
  xvfb xdotool x11-apps x11-utils imagemagick fontconfig libfontconfig-dev fonts-dejavu-core
  tigervnc-standalone-server        # run-demo.sh without a display: an X display over VNC on loopback
  locales
  python3                           # scripts/layers.py
  lintian appstream librsvg2-bin     # the Debian package and its checks (scripts/package*.sh)
  pgbouncer                         # the connection pooler of the Cloud storm and its tests
  postgresql-15-auto-failover       # the failover manager of scripts/pg-ha.sh (failover test and storm)
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The launcher's dates and texts follow a Spanish locale; make one available.
if ! locale -a 2>/dev/null | grep -qi '^es_MX\.utf8$'; then
  $SUDO sed -i 's/^# *es_MX.UTF-8 UTF-8/es_MX.UTF-8 UTF-8/' /etc/locale.gen 2>/dev/null || true
  grep -q '^es_MX.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'es_MX.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null 2>&1 || true
fi
echo "Dependencies are installed."
