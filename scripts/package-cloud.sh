# A Cloud station on the installed package, for the package cases that need a database server
# (sourced by them, inside package-check.sh): a private PostgreSQL cluster with TLS
# (scripts/pg-cluster.sh) holding the Cloud demo, the installed station and settings switched
# to it, a member's Cloud login under Xvfb with its message boxes answered, and what a run
# changed outside the program's own files.
[ -n "${PACKAGE_CLOUD_LOADED:-}" ] && return 0
PACKAGE_CLOUD_LOADED=1

CLOUD_DEMO="$WORK/nube" CLOUD_PREFIX="vx_pkg" CLOUD_PG_ENV="" CLOUD_ID="" CLOUD_PASSWORD=""
CLOUD_DISTRIBUTOR="${CLOUD_PREFIX}_distribuidor" CLOUD_INSTITUTION="${CLOUD_PREFIX}_i00001"
FAKES="$WORK/fakes"  # copies of scripts/package-fakes that every account can run

cloud_stop() {
  [ -n "$CLOUD_PG_ENV" ] && bash scripts/pg-cluster.sh stop "$CLOUD_PG_ENV" >/dev/null 2>&1
  CLOUD_PG_ENV=""
}

ini_value() {  # file section key
  awk -F= -v s="[$2]" -v k="$3" '
    $0 == s { inside = 1; next } /^\[/ { inside = 0 }
    inside && $1 == k { sub(/^[^=]*=/, ""); print; exit }' "$1" | sed 's/^"\(.*\)"$/\1/'
}

# The cluster and the Cloud demo on it, once per run. 1 when either could not be made.
cloud_up() {
  [ -n "$CLOUD_ID" ] && return 0
  mkdir -p "$WORK/pg" "$FAKES"
  cp scripts/package-fakes/*.py "$FAKES/"; chmod 755 "$FAKES" "$FAKES"/*.py
  CLOUD_PG_ENV="$WORK/pg/env"
  EXIT_HOOKS+=(cloud_stop)
  bash scripts/pg-cluster.sh start "$CLOUD_PG_ENV" >"$WORK/pg.log" 2>&1 || { cat "$WORK/pg.log"; CLOUD_PG_ENV=""; return 1; }
  (set -a; . "$CLOUD_PG_ENV"; set +a
   /opt/veltrano/vx-admin demo --dir "$CLOUD_DEMO" --mode cloud --server-prefix "$CLOUD_PREFIX" \
     --launcher /opt/veltrano/ORVXLogIn) >"$WORK/demo-cloud.txt" 2>&1 || { cat "$WORK/demo-cloud.txt"; return 1; }
  CLOUD_ID="$(sed -n 's/^ID de la institución: *//p' "$WORK/demo-cloud.txt")"
  CLOUD_PASSWORD="$(awk '$1 == "alumno" && $2 == "contraseña" { print $3; exit }' "$WORK/demo-cloud.txt")"
  # The settings name the authority's copy in the demo folder: members read it.
  chmod 755 "$CLOUD_DEMO"; chmod 644 "$CLOUD_DEMO/servidor-ca.crt"
  [ -n "$CLOUD_ID" ] && [ -n "$CLOUD_PASSWORD" ]
}

# The installed station and settings for the Cloud demo, with the given settings changed.
cloud_station() {  # section/key=value...
  local sets=() s
  for s; do sets+=(--set "$s"); done
  /opt/veltrano/vx-admin station --dir "$STATE" --mode cloud --distributor "${CLOUD_ID: -4}=$CLOUD_DISTRIBUTOR" \
    --settings "$CLOUD_DEMO/launcher.ini" "${sets[@]}" --force >/dev/null &&
    /usr/lib/veltrano-lanzador/permisos
}

# The Local demo station again, for the cases that follow.
local_station() {
  /opt/veltrano/vx-admin station --dir "$STATE" --mode local --db-folder "$SRV" --force >/dev/null
  /usr/lib/veltrano-lanzador/permisos
}

psql_admin() {  # database, statement -> rows
  (set -a; . "$CLOUD_PG_ENV"; set +a
   PGPASSWORD="$VX_PG_ADMIN_PASSWORD" PGSSLMODE=verify-full PGSSLROOTCERT="$VX_PG_CA_FILE" \
     psql -h "$VX_PG_HOST" -p "$VX_PG_PORT" -U "$VX_PG_ADMIN_USER" -d "$1" -At -c "$2") 2>&1
}

# A member's Cloud login through the installed launcher: the demo's ID, the student and the
# password typed into the login panel. 1 when the panel did not come.
cloud_login() {  # user, log name
  as_user "$1" "$WORK/$2.log" /opt/veltrano/ORVXLogIn
  wait_until 40 panel_ready || { import -window root "$WORK/$2-no-panel.png" 2>/dev/null; return 1; }
  xdotool windowfocus --sync "$WID" 2>/dev/null; sleep 0.5
  xdotool type --delay 40 -- "$CLOUD_ID"; xdotool key Return
  xdotool type --delay 40 -- alumno; xdotool key Return
  xdotool type --delay 40 -- "$CLOUD_PASSWORD"; xdotool key Return
}

# A message box of the launcher: a window of its class titled otherwise than the login window.
box_shown() {
  local w
  for w in $(xdotool search --onlyvisible --class ORVXLogIn 2>/dev/null); do
    BOX_TITLE="$(xdotool getwindowname "$w" 2>/dev/null)"
    [ -n "$BOX_TITLE" ] && [ "$BOX_TITLE" != ORVXLogIn ] && { BOX="$w"; return 0; }
  done
  return 1
}
box_or_end() { ended || box_shown; }
box_gone() { ! xdotool search --onlyvisible --class ORVXLogIn 2>/dev/null | grep -qx "$BOX"; }

# Answers the launcher's boxes in order, one argument of keys each, separated by commas or
# blanks (the focus starts on the box's default button), until the keys run out or the launcher
# ends. Each box's title goes to RECORD, a line each, and its picture beside the check's logs.
# Qt on X11 neither copies a box's text nor lets it be selected, so the texts themselves are
# the widget tests' to check.
answer_boxes() {  # record, keys...
  local record="$1" n=0; shift
  : >"$record"
  while [ $# -gt 0 ] && wait_until 90 box_or_end; do
    ended && return 0
    n=$((n + 1))
    printf '%s\n' "$BOX_TITLE" >>"$record"
    sleep 0.5  # the box takes the keyboard once it is shown
    import -window root "$WORK/$(basename "$record" .txt)-$n.png" 2>/dev/null
    xdotool windowfocus --sync "$BOX" 2>/dev/null; sleep 0.3
    # shellcheck disable=SC2086
    xdotool key --delay 150 ${1//,/ }
    shift
    wait_until 15 box_gone
  done
  [ $# -eq 0 ] || ended
}

# What a run changed outside the program's own files (the station, its journal, the error log,
# the given members' data folders and run-time folders): entries newer than MARK in the places
# members can write. The folders above a member's data folder change when it is made.
changed_outside() {  # mark, member...
  local mark="$1" u own=(); shift
  for u; do
    own+=(! -path "/home/$u/.local/share/veltrano" ! -path "/home/$u/.local/share/veltrano/*"
          ! -path "/home/$u" ! -path "/home/$u/.local" ! -path "/home/$u/.local/share")
  done
  {
    find /opt/veltrano "$STATE" "$SRV" /home -xdev -newer "$mark" \
      ! -path "$STATE/Base de datos/VXDataBase.mdb" ! -path "$STATE/Base de datos/VXDataBase.mdb-journal" \
      ! -path "$STATE/Base de datos/LogVX.txt" "${own[@]}"
    for u; do
      find /tmp /var/tmp /dev/shm -xdev -user "$u" -newer "$mark" ! -path "/tmp/vx-run-$u" ! -path "/tmp/vx-run-$u/*"
    done
  } 2>/dev/null | sort -u
}

# A new member of the group, removed when the check ends.
new_member() {  # name
  useradd -m -s /bin/sh -G veltrano "$1"
  EXTRA_USERS="${EXTRA_USERS:-} $1"
}
