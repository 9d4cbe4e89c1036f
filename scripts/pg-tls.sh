# Sourced by pg-cluster.sh and pg-ha.sh: a private authority and the certificates of the
# test clusters, made with openssl.

# issue NAME CN SAN SIGNER: a key and a certificate NAME.{key,crt} in the current folder, signed
# by SIGNER.{key,crt}, or self-signed as an authority when SIGNER is empty.
issue() {
  local name="$1" cn="$2" san="$3" signer="$4"
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=$cn" \
    -keyout "$name.key" -out "$name.csr" 2>/dev/null
  if [ -z "$signer" ]; then
    openssl x509 -req -in "$name.csr" -signkey "$name.key" -days 30 -out "$name.crt" \
      -extfile <(printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n') 2>/dev/null
  else
    openssl x509 -req -in "$name.csr" -CA "$signer.crt" -CAkey "$signer.key" -CAcreateserial -days 30 \
      -out "$name.crt" -extfile <(printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' "$san") 2>/dev/null
  fi
  rm -f "$name.csr"
  chmod 600 "$name.key"
}

make_tls() {  # folder
  mkdir -p "$1"
  (
    cd "$1"
    issue ca "Autoridad de prueba Veltrano" "" ""
    issue server localhost "DNS:localhost,IP:127.0.0.1" ca
    issue other-ca "Otra autoridad" "" ""
    issue other localhost "DNS:localhost,IP:127.0.0.1" other-ca
    issue wrong-host otro.example "DNS:otro.example" ca
    rm -f ./*.srl
    chmod 644 ./*.crt
  )
}
