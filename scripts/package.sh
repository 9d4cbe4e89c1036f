#!/usr/bin/env bash
# Builds the launcher and vx-admin and makes the Debian package of an installation:
# $BUILD_DIR/pkg/veltrano-lanzador_<version>_<arch>.deb (its path is the last line printed).
#
#   /opt/veltrano/ORVXLogIn, vx-admin     the programs (vx-admin also as /usr/bin/vx-admin)
#   /opt/veltrano/Utilerías/DLLs          the components folder the start-up checks
#   /opt/veltrano/carpetas.ini            names /var/lib/veltrano as the machine's state folder
#   desktop entry, icon (hicolor scalable + 256 px), AppStream metainfo, vx-admin(1)
#   postinst: the veltrano group, /usr/lib/veltrano-lanzador/permisos (the state folders, owners
#   and modes, state of the earlier layout brought over), a Local station and the documented
#   settings on a first installation
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
BUILD_TARGETS="ORVXLogIn vx-admin" bash scripts/build.sh >/dev/null

NAME=veltrano-lanzador
ID=example.veltrano.Lanzador
UPSTREAM="$(sed -n 's/^project(VeltranoLauncher VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
VERSION="$UPSTREAM-1"
ARCH="$(dpkg --print-architecture)"
umask 022
OUT="$BUILD_DIR/pkg"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"  # BUILD_DIR may be relative or absolute
ROOT="$OUT/root"
rm -rf "$ROOT"
mkdir -p "$ROOT/DEBIAN"
# Same commit, same package: every date in it is the last commit's, whatever the folder or hour.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}"

d() { install -d -m 0755 "$ROOT/$1"; }
d opt/veltrano
d "opt/veltrano/Utilerías/DLLs"
d usr/bin
d usr/lib/$NAME
d usr/share/applications
d usr/share/metainfo
d usr/share/icons/hicolor/scalable/apps
d usr/share/icons/hicolor/256x256/apps
d usr/share/man/man1
d usr/share/doc/$NAME
d usr/share/lintian/overrides

for program in ORVXLogIn vx-admin; do
  src="$BUILD_DIR/src/$program"
  [ "$program" = vx-admin ] && src="$BUILD_DIR/tools/vx-admin"
  install -m 0755 "$src" "$ROOT/opt/veltrano/$program"
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$ROOT/opt/veltrano/$program"
done
install -m 0644 packaging/carpetas.ini "$ROOT/opt/veltrano/carpetas.ini"
ln -s /opt/veltrano/vx-admin "$ROOT/usr/bin/vx-admin"
install -m 0755 packaging/permisos "$ROOT/usr/lib/$NAME/permisos"
install -m 0644 "packaging/$ID.desktop" "$ROOT/usr/share/applications/$ID.desktop"
install -m 0644 "packaging/$ID.metainfo.xml" "$ROOT/usr/share/metainfo/$ID.metainfo.xml"
install -m 0644 packaging/veltrano-lanzador.svg "$ROOT/usr/share/icons/hicolor/scalable/apps/$ID.svg"
rsvg-convert -w 256 -h 256 packaging/veltrano-lanzador.svg -o "$ROOT/usr/share/icons/hicolor/256x256/apps/$ID.png"
chmod 0644 "$ROOT/usr/share/icons/hicolor/256x256/apps/$ID.png"
gzip -9n <packaging/vx-admin.1 >"$ROOT/usr/share/man/man1/vx-admin.1.gz"
install -m 0644 packaging/copyright "$ROOT/usr/share/doc/$NAME/copyright"
sed "s/@VERSION@/$VERSION/" packaging/changelog | gzip -9n >"$ROOT/usr/share/doc/$NAME/changelog.Debian.gz"
install -m 0644 packaging/lintian-overrides "$ROOT/usr/share/lintian/overrides/$NAME"
chmod 0644 "$ROOT/usr/share/man/man1/vx-admin.1.gz" "$ROOT/usr/share/doc/$NAME/changelog.Debian.gz"
for script in postinst postrm; do install -m 0755 "packaging/$script" "$ROOT/DEBIAN/$script"; done

# Libraries the programs are linked with, plus what they load or need at run time: the server
# client and the HTTP library (loaded on first use), the window system plugin, the Spanish
# texts of the standard dialogs, a font, the system's trusted authorities, addgroup.
shlibs="$(
  tmp="$(mktemp -d)"
  mkdir -p "$tmp/debian"
  printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$NAME" "$NAME" >"$tmp/debian/control"
  cd "$tmp"
  dpkg-shlibdeps -O "$ROOT/opt/veltrano/ORVXLogIn" "$ROOT/opt/veltrano/vx-admin" 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p'
  rm -rf "$tmp"
)"
[ -n "$shlibs" ] || { echo "package: dpkg-shlibdeps found no libraries" >&2; exit 1; }
SIZE="$(du -sk --exclude=DEBIAN "$ROOT" | cut -f1)"
cat >"$ROOT/DEBIAN/control" <<EOF
Package: $NAME
Version: $VERSION
Architecture: $ARCH
Maintainer: Veltrano <soporte@veltrano.example>
Installed-Size: $SIZE
Depends: $shlibs, libpq5, libcurl4, qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core, ca-certificates, adduser
Section: education
Priority: optional
Homepage: https://plataforma.veltrano.example
Description: inicio de sesión de la plataforma educativa Veltrano
 El lanzador es el primer programa que se abre en cada equipo de una escuela
 con Veltrano: prepara el equipo, abre la base de datos de la plataforma (Local
 o Cloud, con TLS verificado hacia el servidor), comprueba la cuenta y abre el
 panel del alumno, del maestro o del coordinador.
 .
 Incluye vx-admin, la herramienta de instalación y aprovisionamiento. Los
 usuarios del equipo deben pertenecer al grupo veltrano.
EOF

DEB="$OUT/${NAME}_${VERSION}_${ARCH}.deb"
find "$ROOT" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$ROOT" "$DEB" >/dev/null
echo "$DEB"
