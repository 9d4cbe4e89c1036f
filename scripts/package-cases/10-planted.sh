# Planted items in the installation's state (sourced by package-check.sh). A member can plant
# nothing there; what root's own hands or the earlier layout left (a link to a file or to a
# folder, a dangling link, a folder, a FIFO in place of a file) is set aside by a reinstall and
# by an upgrade, never followed: the targets outside stay as they were.
DATA="$STATE/Base de datos"
OUT="$WORK/fuera"
mkdir -p "$OUT/carpeta"
echo secreto >"$OUT/secreto"; chmod 600 "$OUT/secreto"
echo ajeno >"$OUT/carpeta/ajeno.txt"; chmod 700 "$OUT/carpeta"
outside_state() { snapshot "$OUT"; }
OUTSIDE_BEFORE="$(outside_state)"

# A member can neither replace nor add an entry where root keeps its files.
planted_by_member=""
for target in "$DATA/LogVX.txt" "$DATA/VXDataBase.mdb" "$DATA/VXDataBase.mdb-journal" "$STATE/launcher.ini" \
              "$DATA/nuevo" "$STATE/nuevo"; do
  runuser -u "$MEMBER" -- sh -c 'ln -sfn "$1" "$2" || mkfifo "$2" || mv -f "$2" "$2.x"' - "$OUT/secreto" "$target" \
    2>/dev/null && planted_by_member="$planted_by_member $target"
done
check "a member can replace or add no entry in $STATE (did:$planted_by_member)" test -z "$planted_by_member"

# An upgrade is this package with a higher version.
PKG_VERSION="$(dpkg-deb -f "$DEB" Version)"
upgrades=0
next_upgrade() {  # sets INSTALLED_DEB
  upgrades=$((upgrades + 1))
  rm -rf "$WORK/deb-up"; dpkg-deb -R "$DEB" "$WORK/deb-up"
  sed -i "s/^Version: .*/Version: $PKG_VERSION+$upgrades/" "$WORK/deb-up/DEBIAN/control"
  INSTALLED_DEB="$WORK/upgrade-$upgrades.deb"
  dpkg-deb --root-owner-group -Zgzip -z1 -b "$WORK/deb-up" "$INSTALLED_DEB" >/dev/null
}
INSTALLED_DEB="$DEB"

plant() {  # kind path
  rm -rf "$2"
  case "$1" in
    link-to-file) ln -s "$OUT/secreto" "$2" ;;
    link-to-folder) ln -s "$OUT/carpeta" "$2" ;;
    dangling-link) ln -s "$OUT/no-existe" "$2" ;;
    folder) mkdir "$2"; echo dentro >"$2/dentro.txt" ;;
    fifo) mkfifo "$2" ;;
  esac
}
entry_is_sound() {  # path "mode owner group"
  [ -f "$1" ] && [ ! -L "$1" ] && [ "$(stat -c '%a %U %G' "$1")" = "$2" ]
}
# Each kind is planted before a reinstall and before an upgrade, in one of the entries (kinds
# rotate over the entries to keep the dpkg runs few). Without the settings planted, the
# station is made anew from them.
#   how        LogVX.txt       journal         station         settings
rounds=(
  "reinstall  link-to-file    link-to-folder  dangling-link   folder"
  "upgrade    fifo            link-to-file    link-to-folder  dangling-link"
  "reinstall  fifo            dangling-link   folder          -"
  "upgrade    folder          dangling-link   link-to-file    -"
)
round=0
for r in "${rounds[@]}"; do
  round=$((round + 1))
  read -r how k_log k_journal k_station k_ini <<<"$r"
  planted=("$DATA/LogVX.txt=$k_log" "$DATA/VXDataBase.mdb-journal=$k_journal" "$DATA/VXDataBase.mdb=$k_station")
  [ "$k_ini" = - ] || planted+=("$STATE/launcher.ini=$k_ini")
  for p in "${planted[@]}"; do plant "${p#*=}" "${p%=*}"; done
  names=("${planted[@]##*/}"); what="$how over planted ${names[*]}"
  if [ "$how" = upgrade ]; then next_upgrade; fi
  timeout 300 dpkg -i "$INSTALLED_DEB" >"$WORK/planted-$round.log" 2>&1; rc=$?
  check "$what: dpkg ends well ($rc)" test "$rc" -eq 0
  check "$what: the targets outside are unchanged" test "$(outside_state)" = "$OUTSIDE_BEFORE"
  check "$what: says what it set aside" grep -q "se apartó" "$WORK/planted-$round.log"
  bad=""
  for p in "${planted[@]}"; do
    e="${p%=*}"; want="660 root veltrano"; [ "$e" = "$STATE/launcher.ini" ] && want="640 root veltrano"
    entry_is_sound "$e" "$want" || bad="$bad $e"
    ls -d "$e".apartado.* >/dev/null 2>&1 || bad="$bad $e(not set aside)"
  done
  check "$what: each entry is made anew as a plain file of root's ($bad)" test -z "$bad"
  rm -rf "$DATA"/*.apartado.* "$STATE"/*.apartado.*
done
check "the installed version after the upgrades is $PKG_VERSION+$upgrades" \
  test "$(dpkg-query -W -f='${Version}' veltrano-lanzador)" = "$PKG_VERSION+$upgrades"

# The earlier layout: state in the program folder, its folders the group's to write. A member
# left links and a FIFO there; the upgrade brings the station and the settings over, never
# follows what the member left, and closes the old folders.
OLD="/opt/veltrano/Base de datos"
cp "$STATE/launcher.ini" "$WORK/old-launcher.ini"
cp "$DATA/VXDataBase.mdb" "$WORK/old-station.mdb"
rm -rf "$STATE"
install -m 640 -o root -g veltrano "$WORK/old-launcher.ini" /opt/veltrano/launcher.ini
install -d -m 2770 -o root -g veltrano "$OLD" /opt/veltrano/Recursos
install -m 660 -o root -g veltrano "$WORK/old-station.mdb" "$OLD/VXDataBase.mdb"
runuser -u "$MEMBER" -- sh -c '
  ln -s "$1/secreto" "$2/LogVX.txt"; ln -s "$1/no-existe" "$2/VXDataBase.mdb-journal"
  mkdir -p "$3/Visor"; ln -s "$1/carpeta" "$3/Visor/ajena"; ln -s "$1/carpeta" "$3/Publicidad"; mkfifo "$3/tubo"' \
  - "$OUT" "$OLD" /opt/veltrano/Recursos
next_upgrade
timeout 300 dpkg -i "$INSTALLED_DEB" >"$WORK/planted-old-layout.log" 2>&1; rc=$?
sed 's/^/  old layout: /' "$WORK/planted-old-layout.log" | grep -i permisos
check "upgrade from the earlier layout ends well (dpkg $rc)" test "$rc" -eq 0
check "upgrade from the earlier layout leaves the targets outside unchanged" test "$(outside_state)" = "$OUTSIDE_BEFORE"
check "the station is brought over unchanged" cmp -s "$WORK/old-station.mdb" "$DATA/VXDataBase.mdb"
check "the settings are brought over unchanged" cmp -s "$WORK/old-launcher.ini" "$STATE/launcher.ini"
check_mode "$DATA/VXDataBase.mdb" "660 root veltrano"
check_mode "$STATE/launcher.ini" "640 root veltrano"
check "the planted log is not brought over: a new, empty log" entry_is_sound "$DATA/LogVX.txt" "660 root veltrano"
check "no settings are left in the program folder" test ! -e /opt/veltrano/launcher.ini
check "the old shared working folder is gone" test ! -e /opt/veltrano/Recursos
check "what was not brought over stays for root alone" \
  test "$(stat -c '%a %U %G' "$OLD" 2>/dev/null || echo gone)" = "700 root root"
rm -rf "$OLD"

# The demo station again, for the cases that follow.
/opt/veltrano/vx-admin station --dir "$STATE" --mode local --db-folder "$SRV" --force >/dev/null
/usr/lib/veltrano-lanzador/permisos
