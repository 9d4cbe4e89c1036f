# A repair and an upgrade of the school's database by one member, then the other member's
# login: the file written anew keeps the group and mode of the one it replaced, so the others
# keep their access. Links the first member leaves beside the database, or in its place, are
# never read or written through by the repair (sourced by package-check.sh).
second_member
ADMIN=/opt/veltrano/vx-admin
"$ADMIN" security-standin /opt/veltrano >/dev/null  # the folder-security utility's stand-in
mkdir -p "$WORK/sana"; cp -p "$SRV"/VXDBMSLocal.* "$WORK/sana/"  # the demo's files, put back at the end
PRIVATE_BEFORE="$(snapshot "$PRIVATE")"
panel_lines() { wc -l <"$WORK/panel/panel.log"; }
put_database() { install -m 660 -o root -g veltrano "$1" "$SRV/VXDBMSLocal.vxx"; }
credential() { awk -v who="$2" -v col="$3" '$1 == who && $2 == "contraseña" { print $col; exit }' "$1"; }
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | sed -n 's/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p' | head -n 1; }
light_grey() { case "$1" in \#E[0-9A-F]E[0-9A-F]E[0-9A-F] | \#F[0-7]F[0-7]F[0-7]) return 0 ;; esac; return 1; }
repair_ready() {  # the repair panel: white, with its two buttons where the login panel has none
  window || return 1
  eval "$(xdotool getwindowgeometry --shell "$WID" 2>/dev/null)"
  [ "$(pixel $((X + 12)) $((Y + 116)))" = "#FFFFFF" ] &&
    light_grey "$(pixel $((X + 117)) $((Y + 387)))" && light_grey "$(pixel $((X + 317)) $((Y + 387)))"
}
start_repair() {  # user, log: the launcher finds the database damaged at its start; its repair button
  as_user "$1" "$2" /opt/veltrano/ORVXLogIn
  wait_until 60 repair_ready || return 1
  xdotool mousemove --sync $((X + 317)) $((Y + 387)) click 1
}
error_log_size() { stat -c %s "$STATE/Base de datos/LogVX.txt"; }
answered_until_ended() {  # the launcher's notices (a first login's reminders) taken with Enter
  dialog_shown && answer Return
  ended
}
group_and_mode() { stat -c '%a %G' "$SRV/VXDBMSLocal.vxx"; }

# A database never checked before, damaged in its last page; the first member has left links to
# the second member's file under the names of the repair's side files.
"$ADMIN" demo --dir "$WORK/demo-rep" --db-folder "$WORK/srv-rep" --launcher /opt/veltrano/ORVXLogIn \
  >"$WORK/demo-rep.txt" 2>&1 || fail "vx-admin demo lays out a second database"
# The last page holds rows, never the schema the rebuild starts from.
"$ADMIN" damage --page $(($(stat -c %s "$WORK/srv-rep/VXDBMSLocal.vxx") / 1024)) "$WORK/srv-rep/VXDBMSLocal.vxx" \
  "$WORK/danada.vxx" >/dev/null || fail "vx-admin damage"
put_database "$WORK/danada.vxx"
install -m 660 -o root -g veltrano "$WORK/srv-rep/VXDBMSLocal.mdb" "$SRV/VXDBMSLocal.mdb"
REP_PASSWORD="$(credential "$WORK/demo-rep.txt" alumno 3)"; REP_STUDENT="$(credential "$WORK/demo-rep.txt" alumno 4)"
SIDE_NAMES=("VXDBMSLOCALDAÑADA.MDB" "VXDBMSLOCALDAÑADA.VXX" "VXDBMSLOCALDAÑADA.LDB" "VXDBMSLOCAL.LDB"
            "VXDBMSLocal.vxx.reconstruida")
for name in "${SIDE_NAMES[@]}"; do runuser -u "$MEMBER" -- ln -s "$PRIVATE/carta.txt" "$SRV/$name"; done

size=$(error_log_size)
start_repair "$MEMBER_B" "$WORK/repair.log" || fail "the damaged database brings up the repair panel"
wait_until 120 dialog_shown; rc=$?
import -window root "$WORK/repair.png" 2>/dev/null
check "the second member's repair ends with its message (repair.png)" test "$rc" -eq 0
answer Return; end_runs "$MEMBER_B"; LAUNCHER_PID=""
tail -c +$((size + 1)) "$STATE/Base de datos/LogVX.txt" | sed 's/^/  error log: /'
check "the repaired database is a file of its own, not the damaged one" \
  bash -c '[ -f "$1" ] && [ ! -L "$1" ] && ! cmp -s "$1" "$2"' - "$SRV/VXDBMSLocal.vxx" "$WORK/danada.vxx"
check "the repaired database keeps the group and mode (is $(group_and_mode))" test "$(group_and_mode)" = "660 veltrano"
check "the repair left what the planted links name untouched" same_state "$PRIVATE_BEFORE" "$PRIVATE"
before=$(panel_lines)
log_in "$MEMBER" "$WORK/after-repair.log" alumno "$REP_PASSWORD" && wait_until 30 ended
import -window root "$WORK/after-repair.png" 2>/dev/null
end_runs "$MEMBER"; LAUNCHER_PID=""
check "after the second member's repair, the first member logs in (student $REP_STUDENT)" \
  bash -c 'tail -n +$(($2 + 1)) "$1" | grep -q -- "$3"' - "$WORK/panel/panel.log" "$before" "$REP_STUDENT"
rm -f "$SRV"/VXDBMSLOCALDAÑADA.* "$SRV/VXDBMSLOCAL.LDB" "$SRV/VXDBMSLocal.vxx.reconstruida"

# A link to the second member's file in the database's place: the launcher takes it for a
# damaged database and offers the repair, which never copies that file into the folder.
runuser -u "$MEMBER" -- ln -sfn "$PRIVATE/carta.txt" "$SRV/VXDBMSLocal.vxx"
size=$(error_log_size)
start_repair "$MEMBER_B" "$WORK/repair-link.log" || fail "the linked database brings up the repair panel"
wait_until 60 dialog_shown; rc=$?
import -window root "$WORK/repair-link.png" 2>/dev/null
check "a repair of a linked database ends with a message (repair-link.png)" test "$rc" -eq 0
answer Return; wait_until 20 ended; end_runs "$MEMBER_B"; LAUNCHER_PID=""
check "the error log records the refused repair" \
  bash -c 'tail -c +$(($2 + 1)) "$1" | grep -q mnuReparar_Click' - "$STATE/Base de datos/LogVX.txt" "$size"
tail -c +$((size + 1)) "$STATE/Base de datos/LogVX.txt" | sed 's/^/  error log: /'
check "the linked file is untouched" same_state "$PRIVATE_BEFORE" "$PRIVATE"
check "no file of the folder holds the linked file's bytes" \
  bash -c '! find "$1" -type f -exec md5sum {} + | grep -q "^$(md5sum <"$2" | cut -d" " -f1)"' - "$SRV" "$PRIVATE/carta.txt"

# An upgrade by the first member (an administrator of the PC), then the second member's login.
UP_PASSWORD="Coordina.2026"
"$ADMIN" platform-old "$WORK/vieja.vxx" >/dev/null || fail "vx-admin platform-old"
printf '%s\n' "$UP_PASSWORD" | "$ADMIN" add-user --db "$WORK/vieja.vxx" --kind coordinador --login coordina \
  --name Coordina --surname Prueba --confirmed --password-stdin >/dev/null || fail "vx-admin add-user (coordinador)"
rm -f "$SRV/VXDBMSLocal.vxx"; put_database "$WORK/vieja.vxx"
usermod -aG sudo "$MEMBER"
log_in "$MEMBER" "$WORK/upgrade.log" coordina "$UP_PASSWORD"
wait_until 180 dialog_shown; rc=$?
import -window root "$WORK/upgrade.png" 2>/dev/null
check "the first member's upgrade ends with its message (upgrade.png)" test "$rc" -eq 0
answer Return; end_runs "$MEMBER"; LAUNCHER_PID=""
gpasswd -d "$MEMBER" sudo >/dev/null
check "the upgraded database keeps the group and mode (is $(group_and_mode))" test "$(group_and_mode)" = "660 veltrano"
before=$(panel_lines)
log_in "$MEMBER_B" "$WORK/after-upgrade.log" coordina "$UP_PASSWORD" && wait_until 60 answered_until_ended
import -window root "$WORK/after-upgrade.png" 2>/dev/null
end_runs "$MEMBER_B"; LAUNCHER_PID=""
check "after the first member's upgrade, the second member logs in" \
  bash -c 'tail -n +$(($2 + 1)) "$1" | grep -q ORVXPanel' - "$WORK/panel/panel.log" "$before"
check "the upgrade and the logins left the second member's files untouched" \
  same_state "$PRIVATE_BEFORE" "$PRIVATE"

# The demo's database again, for the cases that follow.
rm -f "$SRV"/VXDBMSLocal* "$SRV"/VXDBMSLOCAL* "/opt/veltrano/Utilerías/SecurityFolder.exe"
cp -p "$WORK/sana"/VXDBMSLocal.* "$SRV/"
