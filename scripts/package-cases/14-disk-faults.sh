# A login on a database folder the member cannot write and on a full disk: the member is told
# the cause in a message and the error log gets its record (sourced by package-check.sh).
second_member
ERROR_LOG="$STATE/Base de datos/LogVX.txt"
log_size() { stat -c %s "$ERROR_LOG"; }
fault_login() {  # name: a login that meets the fault
  local size; size=$(log_size)
  log_in "$MEMBER_B" "$WORK/$1.log" alumno "$PASSWORD"
  wait_until 60 dialog_shown; local rc=$?
  import -window root "$WORK/$1.png" 2>/dev/null
  check "$1: a message box tells the member the cause ($1.png)" test "$rc" -eq 0
  answer Tab space  # "No": no new try
  wait_until 20 ended
  end_runs "$MEMBER_B"; LAUNCHER_PID=""
  check "$1: the error log has the login's record" \
    bash -c 'tail -c +$(($2 + 1)) "$1" | grep -q ConnLocalBD' - "$ERROR_LOG" "$size"
  tail -c +$((size + 1)) "$ERROR_LOG" | sed "s/^/  error log: /"
}

chmod 2750 "$SRV"  # the group may read the folder, no longer write it
fault_login read-only-folder
chmod 2770 "$SRV"

# The database on a small file system of its own, filled up.
FULL="$WORK/lleno"
mkdir -p "$FULL"
if mount -t tmpfs -o "size=$(( $(du -sk "$SRV" | cut -f1) + 1024 ))k,mode=2770,gid=$(getent group veltrano | cut -d: -f3)" \
     tmpfs "$FULL"; then
  install -m 660 -o root -g veltrano "$SRV/VXDBMSLocal.vxx" "$SRV/VXDBMSLocal.mdb" "$FULL/"
  /opt/veltrano/vx-admin station --dir "$STATE" --mode local --db-folder "$FULL" --force >/dev/null
  /usr/lib/veltrano-lanzador/permisos
  dd if=/dev/zero of="$FULL/relleno" bs=64k >/dev/null 2>&1
  fault_login full-disk
  umount "$FULL"
  /opt/veltrano/vx-admin station --dir "$STATE" --mode local --db-folder "$SRV" --force >/dev/null
  /usr/lib/veltrano-lanzador/permisos
else
  fail "a small tmpfs for the full disk can be mounted"
fi
