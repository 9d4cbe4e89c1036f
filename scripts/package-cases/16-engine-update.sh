# The update engine from the installed package (sourced by package-check.sh). The administrator
# makes the signing key with vx-admin and names its public half in the installed settings
# (update/public_key); the directory offers version 2, compilation 7; a web server on this
# machine offers the engine. An ordinary member accepts the update each time:
#   an engine signed for that version is downloaded into the member's data folder, verified
#   and started (a stand-in that records its command line);
#   the same signature beside a changed engine, and an engine signed for version 1, are
#   refused, never started, and kept aside as "….rechazado";
#   a signature whose body never ends stops at its limit on disk and the user is told.
# Each run changes nothing outside the program's own files.
. scripts/package-cloud.sh

ENGINE_NAME="Motor de actualizacion.exe"
ENGINE_WEB_PID=""
engine_web_stop() { [ -n "$ENGINE_WEB_PID" ] && kill "$ENGINE_WEB_PID" 2>/dev/null; ENGINE_WEB_PID=""; }

# Leaves the login panel that a refused update returns to.
close_login() {
  window && { xdotool windowfocus --sync "$WID" 2>/dev/null; xdotool key Escape; }
  wait_until 15 ended || kill "$LAUNCHER_PID" 2>/dev/null
  LAUNCHER_PID=""
}

engine_case() {
  local victim="vxcompb$$" motor="$WORK/motor" web="$WORK/web" port
  new_member "$victim"
  local own="/home/$victim/.local/share/veltrano"
  local major; major="$(dpkg-query -W -f='${Version}' veltrano-lanzador)"; major="${major%%.*}"
  local offered="$web/instaladores$major/Sistema/Estacion/$ENGINE_NAME"

  # The administrator's key, and the engines: a stand-in that records its command line, signed
  # for the version offered and for an older one, and a copy changed after its signing.
  install -d -m 755 "$motor" "$motor/v2" "$motor/v1" "$(dirname "$offered")"
  install -m 644 -o "$victim" /dev/null "$motor/arranques.log"
  /opt/veltrano/vx-admin keygen --public-out "$motor/clave.pub" --secret-out "$motor/clave" >/dev/null
  printf '#!/bin/sh\n# Motor de actualización de prueba\nprintf "%%s\\n" "$*" >>%s\n' "$motor/arranques.log" \
    >"$motor/v2/$ENGINE_NAME"
  cp "$motor/v2/$ENGINE_NAME" "$motor/v1/$ENGINE_NAME"
  /opt/veltrano/vx-admin sign --key "$motor/clave" --version 2 --compilacion 7 "$motor/v2/$ENGINE_NAME" >/dev/null
  /opt/veltrano/vx-admin sign --key "$motor/clave" --version 1 --compilacion 7 "$motor/v1/$ENGINE_NAME" >/dev/null
  { cat "$motor/v2/$ENGINE_NAME"; echo 'echo cambiado'; } >"$motor/cambiado"

  : >"$WORK/web.log"
  /usr/bin/python3 scripts/package-fakes/engine-server.py "$web" "$WORK/web.ready" "$WORK/web.log" "$own" "$ENGINE_NAME.sig*" 'VXL*.tmp' \
    >"$WORK/web-server.log" 2>&1 &
  EXIT_HOOKS+=(engine_web_stop)
  wait_until 20 test -s "$WORK/web.ready" || { cat "$WORK/web-server.log"; fail "the engine's web server listens"; return; }
  read -r ENGINE_WEB_PID port <"$WORK/web.ready"

  cloud_station "web/download_url=http://127.0.0.1:$port" "update/public_key=$(cat "$motor/clave.pub")" ||
    { fail "the installed station is made a Cloud station with the test's key"; return; }
  psql_admin "$CLOUD_DISTRIBUTOR" "UPDATE tbl_parametros SET versionactual = 2, compilacionactual = 7" >/dev/null
  check "the installed settings name the administrator's public key" \
    grep -qx "public_key=$(cat "$motor/clave.pub")" "$STATE/launcher.ini"

  # engine and signature offered: signed for v2 or v1 (their folders), changed after signing
  #  run       engine    signature
  local runs=(
    "firmado   v2        v2"
    "cambiado  cambiado  v2"
    "anterior  v1        v1"
    "sin-fin   v2        -"
  )
  local r run what engine sig boxes log_before
  for r in "${runs[@]}"; do
    read -r run engine sig <<<"$r"
    case "$run" in
      firmado) what="signed engine" ;;
      cambiado) what="engine changed after signing" ;;
      anterior) what="engine signed for version 1" ;;
      sin-fin) what="endless signature" ;;
    esac
    if [ "$engine" = cambiado ]; then engine="$motor/cambiado"; else engine="$motor/$engine/$ENGINE_NAME"; fi
    rm -f "$own/$ENGINE_NAME"* "$offered"* 2>/dev/null
    : >"$motor/arranques.log"; : >"$WORK/web.log"
    cp "$engine" "$offered"
    if [ "$sig" = - ]; then touch "$offered.sig.sin-fin"; else cp "$motor/$sig/$ENGINE_NAME.sig" "$offered.sig"; fi
    log_before="$(stat -c %s "$DATA/LogVX.txt")"
    touch "$WORK/antes-del-motor"
    boxes="$WORK/cajas-motor-$run.txt"
    # A newer version: update now? (Sí, not the default); close the launcher to update? (Sí);
    # a refused download ends in "could not download" (Aceptar) and the login panel.
    if cloud_login "$victim" "motor-$run"; then
      if [ "$run" = firmado ]; then answer_boxes "$boxes" Tab,Return Tab,Return
      else answer_boxes "$boxes" Tab,Return Tab,Return Return; fi
    fi
    sed 's/^/  caja: /' "$boxes"; sed 's/^/  web: /' "$WORK/web.log"
    tail -c +"$((log_before + 1))" "$DATA/LogVX.txt" >"$WORK/registro-motor-$run.txt"
    if [ "$run" = firmado ]; then
      wait_until 30 test -s "$motor/arranques.log"
      wait_until 30 ended
      check "$what: started with the institution's line (got: $(cat "$motor/arranques.log"))" \
        test "$(cat "$motor/arranques.log")" = "2;;$CLOUD_ID"
      check "$what: the file started is the one offered, kept in the member's data folder" \
        cmp -s "$engine" "$own/$ENGINE_NAME"
      check "$what: the launcher ends once the engine runs" ended
      LAUNCHER_PID=""
    else
      check "$what: after the two questions the user is told, and the launcher waits at the login panel" \
        bash -c '[ "$(grep -c "^Veltrano: Login" "$1")" -eq 3 ] && kill -0 "$2"' - "$boxes" "$LAUNCHER_PID"
      close_login
      check "$what: no engine was started" test ! -s "$motor/arranques.log"
      check "$what: no engine is left under the name that starts" test ! -e "$own/$ENGINE_NAME"
    fi
    case "$run" in
      cambiado|anterior)
        check "$what: the refused engine is kept aside as ….rechazado" cmp -s "$engine" "$own/$ENGINE_NAME.rechazado"
        check "$what: the error log says the signature check refused it" \
          grep -aq "no pasó la comprobación de su firma" "$WORK/registro-motor-$run.txt" ;;
    esac
    [ "$run" = anterior ] && check "$what: the error log names the older version" \
      grep -aq "versión 1, compilación 7, anterior a la versión 2, compilación 7" "$WORK/registro-motor-$run.txt"
    if [ "$run" = sin-fin ]; then
      # The download's file is there while the body flows (vistos), never beyond the limit.
      check "$what: each attempt ended at the limit, the file on disk at most 512 bytes" \
        awk '$1 == "sin-fin" { n++; if ($0 ~ / tope$/) bad++
               if (match($0, /vistos=[0-9]+/)) seen += substr($0, RSTART + 7, RLENGTH - 7)
               if (!match($0, /mayor_en_disco=[0-9]+/) || substr($0, RSTART + 15, RLENGTH - 15) + 0 > 512) bad++ }
             END { exit !(n > 0 && seen > 0 && bad == 0) }' "$WORK/web.log"
      check "$what: the engine itself was never asked for" bash -c '! grep -q "^200 .*\.exe [0-9]*$" "$1"' - "$WORK/web.log"
      check "$what: no partial download is left" \
        test -z "$(find "$own" -maxdepth 1 -name '*.descarga' 2>/dev/null)"
    fi
    # The stand-in engine's own record is the test's, not the program's.
    check "$what: nothing outside the program's own files changed ($(changed_outside "$WORK/antes-del-motor" "$victim" | grep -vxF "$motor/arranques.log" | tr '\n' ' '))" \
      test -z "$(changed_outside "$WORK/antes-del-motor" "$victim" | grep -vxF "$motor/arranques.log")"
  done
  engine_web_stop
  userdel -r "$victim" >/dev/null 2>&1
}

DATA="$STATE/Base de datos"
if cloud_up; then engine_case; else fail "the Cloud demo is laid out on a private cluster"; fi
local_station
