#!/usr/bin/env bash
# Signs Windows files (programs, DLLs, the MSI) in place with Authenticode, when a certificate
# and its key are given; otherwise says that they stay unsigned and changes nothing.
#   scripts/windows/sign.sh FILE...
# From the environment (paths only; certificates and keys never belong in the repository):
#   QUV_SIGN_CERT            the certificate with its chain, PEM or DER (or a PKCS#12 file,
#                            which then holds the key too; QUV_SIGN_KEY is left empty)
#   QUV_SIGN_KEY             its private key, PEM or DER
#   QUV_SIGN_PASS_FILE       a file holding the key's password (optional)
#   QUV_SIGN_TIMESTAMP_URL   a timestamp server (RFC 3161), so the signatures outlive the
#                            certificate (optional; without it nothing is contacted)
# Exits 1 when a file cannot be signed; that file is then left as it was (the ones before it
# in the list are signed).
set -euo pipefail
cert="${QUV_SIGN_CERT:-}"
key="${QUV_SIGN_KEY:-}"
pass_file="${QUV_SIGN_PASS_FILE:-}"
timestamp="${QUV_SIGN_TIMESTAMP_URL:-}"

if [ -z "$cert" ]; then
  echo "quv windows: not signed (QUV_SIGN_CERT and QUV_SIGN_KEY are not set): $# files"
  exit 0
fi
[ -f "$cert" ] || { echo "sign.sh: certificate $cert not found" >&2; exit 1; }
case "$cert" in
  *.p12|*.pfx) source_opts=(-pkcs12 "$cert") ;;
  *)
    [ -n "$key" ] || { echo "sign.sh: QUV_SIGN_CERT is set, QUV_SIGN_KEY is not" >&2; exit 1; }
    [ -f "$key" ] || { echo "sign.sh: key $key not found" >&2; exit 1; }
    source_opts=(-certs "$cert" -key "$key") ;;
esac
[ -z "$pass_file" ] || [ -f "$pass_file" ] || { echo "sign.sh: password file $pass_file not found" >&2; exit 1; }
command -v osslsigncode >/dev/null || { echo "sign.sh: osslsigncode is missing" >&2; exit 1; }

opts=("${source_opts[@]}" -h sha256 -n "Quv4-Werkzeuge")
[ -n "$pass_file" ] && opts+=(-readpass "$pass_file")
[ -n "$timestamp" ] && opts+=(-ts "$timestamp")

for file in "$@"; do
  signed="$file.signing"
  rm -f "$signed"
  if ! osslsigncode sign "${opts[@]}" -in "$file" -out "$signed" >"$signed.log" 2>&1; then
    echo "sign.sh: $file could not be signed:" >&2
    sed 's/^/  /' "$signed.log" >&2
    rm -f "$signed" "$signed.log"
    exit 1
  fi
  rm -f "$signed.log"
  mv "$signed" "$file"
done
subject="$(openssl x509 -noout -subject -in "$cert" 2>/dev/null || openssl x509 -noout -subject -inform DER -in "$cert" 2>/dev/null || echo "from $cert")"
echo "quv windows: signed $# files (${subject#subject=}${timestamp:+, timestamp from $timestamp})"
