# The set-up of ordinary members (sourced by package-check.sh): the installed launcher writes
# nothing below /opt; each member's working folders and registry keys are made in the member's
# own data folder; a second member logs in after the first, through the same station and log.
DATA="$STATE/Base de datos"
user_data() { echo "/home/$1/.local/share/veltrano"; }
member_setup_done() {  # user
  local d; d="$(user_data "$1")"
  [ "$(stat -c '%a %U' "$d" 2>/dev/null)" = "700 $1" ] &&
    for f in Project "Visor/Project" "Power Query" "Visor/Power Query" Recursos; do [ -d "$d/$f" ] || return 1; done &&
    grep -q "ORVXPanelAlumno.exe" "$d/registry.json" && grep -q "ORVXPanelMaestro.exe" "$d/registry.json"
}
check "the first member's set-up wrote its folders and registry keys in $(user_data "$MEMBER")" member_setup_done "$MEMBER"

MEMBER2="vxalumna$$"
useradd -m -s /bin/sh -G veltrano "$MEMBER2"
TEACHER_PASSWORD="$(awk '$1 == "profesor" && $2 == "contraseña" { print $3; exit }' "$WORK/demo.txt")"
touch "$WORK/before-member2"; sleep 1
as_user "$MEMBER2" "$WORK/member2.log" /opt/veltrano/ORVXLogIn
if wait_until 40 panel_ready; then
  xdotool windowfocus --sync "$WID" 2>/dev/null; sleep 0.5
  xdotool type --delay 40 -- profesor; xdotool key Return
  xdotool type --delay 40 -- "$TEACHER_PASSWORD"; xdotool key Return
  wait_until 30 ended
fi
import -window root "$WORK/member2.png" 2>/dev/null
kill "$LAUNCHER_PID" 2>/dev/null; LAUNCHER_PID=""
check "a second member logs in after the first (teacher panel started)" grep -q "ORVXPanelMaestro.exe" "$WORK/panel/panel.log"
check "the second member's set-up wrote its folders and registry keys" member_setup_done "$MEMBER2"
check "nothing below /opt/veltrano changed during the second member's run" \
  test -z "$(find /opt/veltrano -newer "$WORK/before-member2" ! -name 'ORVXPanel*.exe')"
check "nothing below /opt/veltrano is owned by a member" test -z "$(find /opt/veltrano ! -user root)"
check "no start recorded a refused write (Permiso denegado)" bash -c '! grep -q "Permiso denegado" "$1"' - "$DATA/LogVX.txt"
check_mode "$DATA/VXDataBase.mdb" "660 root veltrano"
check_mode "$DATA/VXDataBase.mdb-journal" "660 root veltrano"
check_mode "$DATA/LogVX.txt" "660 root veltrano"
check "the station's folder holds only root's files" test -z "$(find "$STATE" ! -user root)"
userdel -r "$MEMBER2" >/dev/null 2>&1; rm -rf "/tmp/vx-run-$MEMBER2"
