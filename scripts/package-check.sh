#!/usr/bin/env bash
# Makes the Debian package (scripts/package.sh) and checks it as an installation:
#   lintian (no errors; warnings are printed), appstreamcli validate on its metainfo;
#   then, as root only (it installs on this machine and purges it afterwards): apt installs it,
#   a Local platform database is laid out in a shared folder, an ordinary account in the
#   veltrano group logs a demo student in through /opt/veltrano/ORVXLogIn under Xvfb (the
#   stand-in panel gets its line), an account outside the group gets the Spanish message, and
#   the owners and modes of the shared files are the intended ones.
# Without root the install part is skipped with a note (VX_PACKAGE_INSTALL=0 skips it as root).
set -uo pipefail
cd "$(dirname "$0")/.."
PASSED=0 FAILED=0
pass() { PASSED=$((PASSED + 1)); echo "PASS: $*"; }
fail() { FAILED=$((FAILED + 1)); echo "FAIL: $*"; }
check() { local what="$1"; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }
BUILD_DIR="${BUILD_DIR:-build}"
KEEP="$BUILD_DIR/pkg/check"  # logs and screenshots of the last run
finish() {
  rm -rf "$KEEP"; mkdir -p "$KEEP"
  cp "$WORK"/*.log "$WORK"/*.png "$WORK"/panel/panel.log "$KEEP/" 2>/dev/null
  echo "package-check: $PASSED passed, $FAILED failed (logs and screenshots in $KEEP)"
  [ "$FAILED" -eq 0 ]; exit $?
}

started=$SECONDS
WORK="$(mktemp -d /tmp/vx-pkg.XXXXXX)"
chmod 755 "$WORK"
DEB="$(bash scripts/package.sh | tail -n 1)"
[ -f "$DEB" ] || { fail "scripts/package.sh makes a package"; finish; }
pass "package built: $DEB ($(du -k "$DEB" | cut -f1) KiB)"

LINTIAN_OUT="$(lintian --fail-on error "$DEB" 2>&1 | grep -v 'running with root privileges')"; rc=${PIPESTATUS[0]}
echo "$LINTIAN_OUT" | sed 's/^/  lintian: /'
check "lintian reports no errors" test "$rc" -eq 0

dpkg-deb -x "$DEB" "$WORK/extract"
check "appstreamcli validate accepts the metainfo" \
  appstreamcli validate --no-net "$WORK/extract/usr/share/metainfo/example.veltrano.Lanzador.metainfo.xml"

INSTALLED="" XVFB_PID="" LAUNCHER_PID="" MEMBER="" OUTSIDER="" EXTRA_USERS="" MEMBER_B=""
EXIT_HOOKS=()  # functions the cases add: each undoes what the case started (servers, clusters)
end_runs() {  # user: ends every process of that test account (a launcher may have restarted itself)
  local pid
  for pid in $(ps -o pid= -u "$1" 2>/dev/null); do kill "$pid" 2>/dev/null; done
  for _ in $(seq 1 50); do ps -u "$1" >/dev/null 2>&1 || return 0; sleep 0.2; done
}
cleanup() {
  local hook
  for hook in "${EXIT_HOOKS[@]}"; do "$hook"; done
  [ -n "$LAUNCHER_PID" ] && kill "$LAUNCHER_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  for u in $MEMBER $OUTSIDER $EXTRA_USERS $MEMBER_B; do
    end_runs "$u"; userdel -r "$u" >/dev/null 2>&1; rm -rf "/tmp/vx-run-$u"
  done
  if [ -n "$INSTALLED" ]; then
    rm -f /opt/veltrano/ORVXPanel*.exe "/opt/veltrano/Utilerías/SecurityFolder.exe"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q veltrano-lanzador >/dev/null 2>&1
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

if [ "$(id -u)" -ne 0 ] || [ "${VX_PACKAGE_INSTALL:-1}" = 0 ]; then
  echo "package-check: installation not tried (needs root; it installs on this machine)"
  echo "package-check: $((SECONDS - started)) s"
  finish
fi
if dpkg-query -W -f='${Status}' veltrano-lanzador 2>/dev/null | grep -q 'install ok installed'; then
  fail "veltrano-lanzador is already installed here; not touching that installation"
  finish
fi

DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$(realpath "$DEB")" >"$WORK/apt.log" 2>&1 && INSTALLED=1
check "apt installs the package" test -n "$INSTALLED"
[ -n "$INSTALLED" ] || { tail -20 "$WORK/apt.log"; finish; }
check "the veltrano group exists" getent group veltrano

mode_of() { stat -c '%a %U %G' "$1"; }
check_mode() {  # path, expected "mode owner group"
  local got; got="$(mode_of "$1" 2>&1)"
  check "$1 is $2 (is $got)" test "$got" = "$2"
}
# The state of places outside the program's own files, to compare before and after a case:
# each entry's kind, mode, owners, size and link target, and each file's contents.
snapshot() { find "$@" -printf '%p %y %m %U %G %s %l\n' 2>&1 | sort; find "$@" -type f -exec md5sum {} + 2>&1 | sort; }
same_state() {  # snapshot taken before, path...: nothing changed there (else the changes are printed)
  local now; now="$(snapshot "${@:2}")"
  [ "$now" = "$1" ] && return 0
  diff <(echo "$1") <(echo "$now") | sed 's/^/  changed: /'; return 1
}
STATE=/var/lib/veltrano
check_mode $STATE "755 root root"
check_mode $STATE/launcher.ini "640 root veltrano"
check_mode "$STATE/Base de datos" "750 root veltrano"
check_mode "$STATE/Base de datos/VXDataBase.mdb" "660 root veltrano"
check_mode "$STATE/Base de datos/VXDataBase.mdb-journal" "660 root veltrano"
check_mode "$STATE/Base de datos/LogVX.txt" "660 root veltrano"
check_mode /opt/veltrano/ORVXLogIn "755 root root"
check "no file under /opt/veltrano or $STATE is writable by everyone" \
  test -z "$(find /opt/veltrano $STATE -perm -o+w ! -type l)"

# A school's Local platform database in a shared folder, and stand-in panels that record the
# line the launcher hands over.
SRV="$WORK/servidor"
mkdir -p "$SRV" "$WORK/panel"
/opt/veltrano/vx-admin demo --dir "$WORK/demo" --db-folder "$SRV" --launcher /opt/veltrano/ORVXLogIn \
  >"$WORK/demo.txt" 2>&1 || { cat "$WORK/demo.txt"; fail "vx-admin demo lays out the platform database"; finish; }
/opt/veltrano/vx-admin station --dir $STATE --mode local --db-folder "$SRV" --force >/dev/null
/usr/lib/veltrano-lanzador/permisos
chgrp -R veltrano "$SRV"; chmod 2770 "$SRV"; chmod 0660 "$SRV"/*
: >"$WORK/panel/panel.log"; chmod 0666 "$WORK/panel/panel.log"; chmod 0755 "$WORK/panel"
for p in ORVXPanelAlumno.exe ORVXPanelMaestro.exe ORVXPanelMembresia.exe; do
  printf '#!/bin/sh\nprintf "%%s %%s\\n" "$(basename "$0")" "$*" >>%s\n' "$WORK/panel/panel.log" >"/opt/veltrano/$p"
  chmod 0755 "/opt/veltrano/$p"
done
PASSWORD="$(awk '$1 == "alumno" && $2 == "contraseña" { print $3; exit }' "$WORK/demo.txt")"
STUDENT="$(awk '$1 == "alumno" && $2 == "contraseña" { print $4; exit }' "$WORK/demo.txt")"

MEMBER="vxalumno$$"; OUTSIDER="vxajeno$$"
useradd -m -s /bin/sh -G veltrano "$MEMBER"
useradd -m -s /bin/sh "$OUTSIDER"

Xvfb -displayfd 9 -screen 0 1366x768x24 -nolisten tcp 9>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 150); do [ -s "$WORK/display" ] && break; sleep 0.2; done
export DISPLAY=":$(tr -dc 0-9 <"$WORK/display")"

as_user() {  # user, log file, command... (in the background; LAUNCHER_PID is runuser's)
  local user="$1" log="$2"; shift 2
  local run="/tmp/vx-run-$user"
  mkdir -p "$run"; chown "$user" "$run"; chmod 700 "$run"
  runuser -u "$user" -- env -i DISPLAY="$DISPLAY" HOME="/home/$user" USER="$user" LANG=es_MX.UTF-8 \
    PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$run" "$@" >"$log" 2>&1 &
  LAUNCHER_PID=$!
}
wait_until() { local deadline=$((SECONDS + $1)); shift; until "$@"; do [ "$SECONDS" -ge "$deadline" ] && return 1; sleep 0.3; done; }
ended() { ! kill -0 "$LAUNCHER_PID" 2>/dev/null; }
window() { WID="$(xdotool search --onlyvisible --class ORVXLogIn 2>/dev/null | head -n 1)"; [ -n "$WID" ]; }
panel_ready() {  # the login panel replaced the splash: a white point at the panel's left edge
  window || return 1
  eval "$(xdotool getwindowgeometry --shell "$WID" 2>/dev/null)"
  [ "${WIDTH:-0}" -ge 400 ] && [ "${X:-0}" -ge 0 ] || return 1
  [ "$(import -window root -crop "1x1+$((X + 12))+$((Y + 116))" -depth 8 txt:- 2>/dev/null |
       sed -n 's/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p' | head -n 1)" = "#FFFFFF" ]
}

log_in() {  # user, log file, login name, password: typed into the installed launcher's panel
  as_user "$1" "$2" /opt/veltrano/ORVXLogIn
  wait_until 40 panel_ready || return 1
  xdotool windowfocus --sync "$WID" 2>/dev/null; sleep 0.5
  xdotool type --delay 40 -- "$3"; xdotool key Return
  xdotool type --delay 40 -- "$4"; xdotool key Return
}
dialog_shown() {  # a message box of the launcher is on screen (a window of the dialog type); sets BOX
  local w
  for w in $(xdotool search --onlyvisible --class ORVXLogIn 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && { BOX="$w"; return 0; }
  done
  return 1
}
answer() {  # keys: pressed in the launcher's message box ("Tab space" picks "No")
  dialog_shown && xdotool windowfocus --sync "$BOX" 2>/dev/null
  xdotool key "$@" 2>/dev/null
}
second_member() {  # MEMBER_B, a second ordinary member, and PRIVATE, a folder only that member may read
  [ -n "$MEMBER_B" ] && return
  MEMBER_B="vxalumnb$$"
  useradd -m -s /bin/sh -G veltrano "$MEMBER_B"
  PRIVATE="/home/$MEMBER_B/privado"
  runuser -u "$MEMBER_B" -- sh -c 'umask 077; mkdir -p "$1/carpeta"; echo carta >"$1/carta.txt"
    echo nota >"$1/carpeta/nota.txt"' - "$PRIVATE"
}

# A member of the group: the demo student logs in through the installed launcher.
as_user "$MEMBER" "$WORK/member.log" /opt/veltrano/ORVXLogIn
if ! wait_until 40 panel_ready; then
  import -window root "$WORK/member-no-panel.png" 2>/dev/null
else
  xdotool windowfocus --sync "$WID" 2>/dev/null; sleep 0.5
  xdotool type --delay 40 -- alumno; xdotool key Return
  xdotool type --delay 40 -- "$PASSWORD"; xdotool key Return
  wait_until 30 ended
fi
import -window root "$WORK/member.png" 2>/dev/null
check "the group member's login starts the student panel" grep -q "ORVXPanelAlumno.exe" "$WORK/panel/panel.log"
check "the panel line names the student $STUDENT" grep -q -- "$STUDENT" "$WORK/panel/panel.log"
sed 's/^/  panel: /' "$WORK/panel/panel.log"
kill "$LAUNCHER_PID" 2>/dev/null; LAUNCHER_PID=""

# An account outside the group: a clear message, then the launcher ends.
as_user "$OUTSIDER" "$WORK/outsider.log" /opt/veltrano/ORVXLogIn
wait_until 30 grep -q "grupo «veltrano»" "$WORK/outsider.log"
sleep 1; import -window root "$WORK/outsider.png" 2>/dev/null
check "an account outside the group is told to join the veltrano group" grep -q "no pertenece al grupo «veltrano»" "$WORK/outsider.log"
sed 's/^/  outsider: /' "$WORK/outsider.log"
window && { xdotool windowfocus --sync "$WID" 2>/dev/null; xdotool key Return; }
wait_until 15 ended
check "the launcher of the outsider ends after the message" ended
LAUNCHER_PID=""

check "the error log is still the group's" test "$(mode_of "$STATE/Base de datos/LogVX.txt")" = "660 root veltrano"

# Further cases, one file a topic: each is sourced here with everything above in reach (the
# installed package, the demo in $SRV, $MEMBER, $OUTSIDER, the display, check/as_user/wait_until;
# EXTRA_USERS and EXIT_HOOKS for what a case adds).
# VX_PACKAGE_CASES="12 15" runs only the cases whose file names start with those numbers.
for case_file in scripts/package-cases/*.sh; do
  [ -e "$case_file" ] || continue
  if [ -n "${VX_PACKAGE_CASES:-}" ]; then
    [[ " $VX_PACKAGE_CASES " == *" $(basename "$case_file" | cut -d- -f1) "* ]] || continue
  fi
  echo "--- $(basename "$case_file")"
  case_started=$SECONDS
  . "$case_file"
  echo "--- $(basename "$case_file"): $((SECONDS - case_started)) s"
done
echo "package-check: $((SECONDS - started)) s"
finish
