# Server routes rewritten by a member (sourced by package-check.sh). The station database is the
# group's to write and its key is in the group-readable settings; the settings' server password
# opens the distributor's directory. One member makes the distributor's row of the station, then
# the institution's row of the directory, name a Unix-socket folder where that member's fake
# server listens, or a TCP server the settings do not allow. Another member's Cloud login
# reaches neither: the fake receives nothing, the user is told the server cannot be reached,
# the error log records the refused route, and nothing outside the program's own files changes.
. scripts/package-cloud.sh

TRAP="$WORK/trampa" TRAP_PID=""
trap_stop() { [ -n "$TRAP_PID" ] && kill "$TRAP_PID" 2>/dev/null; TRAP_PID=""; }

sql_quote() { printf "'%s'" "${1//\'/\'\'}"; }

# What the member does with what any member can read: the station through sqlcipher with the
# settings' key, the directory through psql with the settings' server password and authority.
member_station_sql() {  # statement
  local key
  key="$(runuser -u "$MEMBER" -- cat "$STATE/launcher.ini" | ini_value /dev/stdin jet password)"
  printf 'PRAGMA key = %s;\nPRAGMA journal_mode = PERSIST;\n%s;\n' "$(sql_quote "$key")" "$1" |
    runuser -u "$MEMBER" -- sqlcipher -batch "$DATA/VXDataBase.mdb" 2>&1 | grep -v '^ok$\|^persist$'
}
member_directory_sql() {  # statement
  local ini
  ini="$(runuser -u "$MEMBER" -- cat "$STATE/launcher.ini")"
  runuser -u "$MEMBER" -- env PGPASSWORD="$(ini_value /dev/stdin server password <<<"$ini")" PGSSLMODE=verify-full \
    PGSSLROOTCERT="$(ini_value /dev/stdin server ca_file <<<"$ini")" \
    psql -h "$(ini_value /dev/stdin server host <<<"$ini")" -p "$(ini_value /dev/stdin server port <<<"$ini")" \
    -U "$CLOUD_DISTRIBUTOR" -d "$CLOUD_DISTRIBUTOR" -At -c "$1" 2>&1
}

asked_then_ended() {  # record of the boxes, how many
  ended && [ "$(grep -c '^Veltrano: Login' "$1")" -eq "$2" ]
}

# What the fake server recorded holds no start-up packet (user name) and no password: only
# its connection marks and TLS or GSS encryption requests.
only_encryption_requests() {  # record
  python3 -c '
import sys
data = open(sys.argv[1], "rb").read().replace("[conexión]\n".encode(), b"")
for request in (b"\x00\x00\x00\x08\x04\xd2\x16\x2f", b"\x00\x00\x00\x08\x04\xd2\x16\x30"):
    data = data.replace(request, b"")
sys.exit(1 if data else 0)' "$1"
}

point_row() {  # row (distribuidor|directorio), route
  case "$1" in
    distribuidor) member_station_sql "UPDATE TBL_Distribuidores SET BaseDistribuidor = $(sql_quote "$2")
                                      WHERE TerminacionDeID = $(sql_quote "${CLOUD_ID: -4}")" ;;
    directorio) member_directory_sql "UPDATE tbl_institucion SET cadenadeconexioncloud = $(sql_quote "$2")
                                      WHERE ins_ide = $(sql_quote "${CLOUD_ID:0:6}")" ;;
  esac
}

routes_case() {
  cloud_station || { fail "the installed station is made a Cloud station"; return; }
  DATA="$STATE/Base de datos"
  local victim="vxcompa$$"
  new_member "$victim"

  # The member's fake server, on a socket folder and on an address the settings do not name.
  install -d -o "$MEMBER" -m 755 "$TRAP"
  runuser -u "$MEMBER" -- /usr/bin/python3 "$FAKES/pg-listener.py" "$TRAP/recibido" "$TRAP/listo" \
    "unix:$TRAP" tcp:127.0.0.2 tcp:127.0.0.1 >"$WORK/trampa.log" 2>&1 &
  EXIT_HOOKS+=(trap_stop)
  wait_until 20 test -s "$TRAP/listo" || { cat "$WORK/trampa.log"; fail "the member's fake server listens"; return; }
  TRAP_PID="$(sed -n 1p "$TRAP/listo")"
  local tcp own_host; tcp="$(sed -n 2p "$TRAP/listo")" own_host="$(sed -n 3p "$TRAP/listo")"
  # It is a trap indeed: a client that goes there hands it the password.
  local probe
  for probe in "-h $TRAP" "-h ${tcp%,*} -p ${tcp#*,}"; do
    # shellcheck disable=SC2086
    runuser -u "$victim" -- env PGPASSWORD=cebo-del-control PGCONNECT_TIMEOUT=5 psql $probe -U x -d x -c 'SELECT 1' \
      >/dev/null 2>&1
  done
  check "the fake server catches the password of a client that connects there (socket and TCP)" \
    test "$(grep -ac 'cebo-del-control' "$TRAP/recibido")" -eq 2
  : >"$TRAP/recibido"

  local -A before
  before[distribuidor]="$(member_station_sql "SELECT BaseDistribuidor FROM TBL_Distribuidores
                                               WHERE TerminacionDeID = $(sql_quote "${CLOUD_ID: -4}")")"
  before[directorio]="$(member_directory_sql "SELECT cadenadeconexioncloud FROM tbl_institucion
                                               WHERE ins_ide = $(sql_quote "${CLOUD_ID:0:6}")")"
  # The distributor's refusal asks whether to try again (No), then says the system closes; the
  # directory's, reached through the allowed distributor, only asks. The settings' own host on
  # another port is allowed: there the server must prove its name before anything else is sent.
  #       row           names       route       catalog            keys for the boxes
  local runs=(
    "distribuidor socket     $TRAP      $CLOUD_DISTRIBUTOR Tab,Return Return"
    "distribuidor disallowed $tcp       $CLOUD_DISTRIBUTOR Tab,Return Return"
    "directorio   socket     $TRAP      $CLOUD_INSTITUTION Tab,Return"
    "directorio   disallowed $tcp       $CLOUD_INSTITUTION Tab,Return"
    "distribuidor unproven   $own_host  $CLOUD_DISTRIBUTOR Tab,Return Return"
  )
  local r row names route catalog keys what log_before boxes
  for r in "${runs[@]}"; do
    read -r row names route catalog keys <<<"$r"
    what="$row row naming "
    case "$names" in
      socket) what+="a socket folder" ;;
      disallowed) what+="a host not allowed" ;;
      unproven) what+="the allowed host on a port where TLS fails" ;;
    esac
    point_row "$row" "Data Source=$route; Initial Catalog=$catalog" >"$WORK/reescritura.log"
    check "$what: a member rewrites the row ($(tr '\n' ' ' <"$WORK/reescritura.log"))" \
      test -z "$(grep -vx 'UPDATE 1' "$WORK/reescritura.log")"
    : >"$TRAP/recibido"
    log_before="$(stat -c %s "$DATA/LogVX.txt")"
    touch "$WORK/antes-de-la-ruta"
    boxes="$WORK/cajas-ruta-$row-$names.txt"
    # shellcheck disable=SC2086
    cloud_login "$victim" "ruta-$row" && answer_boxes "$boxes" $keys
    wait_until 30 ended
    sed 's/^/  caja: /' "$boxes"
    check "$what: the other member is asked the unreachable-server question and, on No, the launcher ends" \
      asked_then_ended "$boxes" "$(wc -w <<<"$keys")"
    kill "$LAUNCHER_PID" 2>/dev/null; LAUNCHER_PID=""
    tail -c +"$((log_before + 1))" "$DATA/LogVX.txt" >"$WORK/registro-ruta.txt"
    if [ "$names" = unproven ]; then
      check "$what: the fake server received only requests for encryption ($(wc -c <"$TRAP/recibido") bytes)" \
        only_encryption_requests "$TRAP/recibido"
      check "$what: the error log records the failed connection" test -s "$WORK/registro-ruta.txt"
    else
      check "$what: the fake server received nothing ($(wc -c <"$TRAP/recibido") bytes)" test ! -s "$TRAP/recibido"
      check "$what: the error log records the refused route" \
        bash -c 'grep -aF -- "$1" "$2" | grep -aq "no se le envi"' - "$route" "$WORK/registro-ruta.txt"
    fi
    check "$what: nothing outside the program's own files changed ($(changed_outside "$WORK/antes-de-la-ruta" "$victim" | tr '\n' ' '))" \
      test -z "$(changed_outside "$WORK/antes-de-la-ruta" "$victim")"
    point_row "$row" "${before[$row]}" >/dev/null
  done
  trap_stop
  userdel -r "$victim" >/dev/null 2>&1
}

if cloud_up; then routes_case; else fail "the Cloud demo is laid out on a private cluster"; fi
local_station
