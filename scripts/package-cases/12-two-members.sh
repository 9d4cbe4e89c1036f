# Two ordinary members share the school's database folder ($SRV, the group's to write). One
# of them leaves links to the other's private file and folder under every name the launcher
# empties, copies from or into, or writes beside the database there; the other member's runs
# never reach what the links name (sourced by package-check.sh).
second_member
touch -d '2 days ago' "$PRIVATE/carpeta/.nota.txt.vxtmp-q1w2e3"  # a leftover's name: a followed link would clean it
chown "$MEMBER_B" "$PRIVATE/carpeta/.nota.txt.vxtmp-q1w2e3"
PRIVATE_BEFORE="$(snapshot "$PRIVATE")"
panel_lines() { wc -l <"$WORK/panel/panel.log"; }

plant_as_member() {  # target name...: links in $SRV, planted by the first member
  local name target
  for name in "$@"; do
    target="$PRIVATE/carta.txt"
    case "$name" in *.VXX | Publicidad | .*vxtmp*) target="$PRIVATE/carpeta" ;; esac
    runuser -u "$MEMBER" -- ln -sfn "$target" "$SRV/$name" || fail "the first member can plant $SRV/$name"
  done
}
remove_planted() { local name; for name in "$@"; do rm -f "$SRV/$name"; done; }

# The side files of the repair and the upgrade, the lock file, a leftover's name of the
# clean-up at start and the advertising folder beside the database.
SIDE_NAMES=("VXDBMSLOCAL.LDB" "VXDBMSLOCALDAÑADA.MDB" "VXDBMSLOCALDAÑADA.VXX" "VXDBMSLOCALDAÑADA.LDB"
            "VXDBMSLocalBKP.vxx" "VXDBMSLocalNueva.vxx" "VXDBMSLocal.vxx.reconstruida"
            ".VXDBMSLocal.vxx.vxtmp-a1b2c3" "Publicidad")
plant_as_member "${SIDE_NAMES[@]}"
before=$(panel_lines)
log_in "$MEMBER_B" "$WORK/two-members.log" alumno "$PASSWORD" && wait_until 30 ended
import -window root "$WORK/two-members.png" 2>/dev/null
end_runs "$MEMBER_B"; LAUNCHER_PID=""
check "with links planted beside the database, the second member's login starts the student panel" \
  test "$(panel_lines)" -gt "$before"
check "the second member's run leaves what the planted links name untouched" \
  same_state "$PRIVATE_BEFORE" "$PRIVATE"
remove_planted "${SIDE_NAMES[@]}"

# The engine's journal beside the database: a link there is never written through.
plant_as_member "VXDBMSLocal.vxx-journal"
log_in "$MEMBER_B" "$WORK/two-members-journal.log" alumno "$PASSWORD" && wait_until 30 ended
import -window root "$WORK/two-members-journal.png" 2>/dev/null
end_runs "$MEMBER_B"; LAUNCHER_PID=""
check "a link in the journal's place is not written through by the second member's run" \
  same_state "$PRIVATE_BEFORE" "$PRIVATE"
remove_planted "VXDBMSLocal.vxx-journal"

# A stick is a removable disk (its /sys/block entry says so); a loop device or a tmpfs never
# is, so the stick's cases run on the real program only.
echo "  not tried here: a USB stick (no removable block device on this machine); see" \
  "UsbPublicidad.APlantedFolderOnEitherSideReachesNothingElsewhere, SafeDirTest.AStickIsReadOnlyOnItsOwnDevice"
