#!/usr/bin/env bash
# The signing step (scripts/windows/sign.sh) on copies of a built program, a DLL and an MSI,
# with a certificate authority and a code-signing certificate made for this run only:
# without a certificate nothing changes and the step says so; with one every file carries a
# signature that osslsigncode verifies against that authority (and not against another);
# a wrong password or a missing key fails and leaves the file as it was.
#   sign_test.sh SIGN_SCRIPT PROGRAM.exe LIBRARY.dll
# No timestamp server is named, so nothing is contacted.
set -uo pipefail
sign="$(realpath "$1")"
exe="$(realpath "$2")"
dll="$(realpath "$3")"
work="$(mktemp -d "${TMPDIR:-/tmp}/quv-sign-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
unset QUV_SIGN_CERT QUV_SIGN_KEY QUV_SIGN_PASS_FILE QUV_SIGN_TIMESTAMP_URL
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# A small MSI of one file, as wixl makes the real one.
cat > tiny.wxs <<'WXS'
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="Signiertest" Manufacturer="Test" Version="1.0.0" Language="1031"
           UpgradeCode="3b0f5c59-3c43-4c1e-8c0f-6a8f0f1f2d11">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine"/>
    <Media Id="1" Cabinet="tiny.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="INSTALLDIR" Name="Signiertest">
          <Component Id="Text" Guid="7a3e2a55-6f55-4a3b-9d0c-0f0c9b6f1e21" Win64="yes">
            <File Id="Text" Name="text.txt" Source="text.txt" KeyPath="yes"/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="All" Level="1"><ComponentRef Id="Text"/></Feature>
  </Product>
</Wix>
WXS
echo "Inhalt" > text.txt
wixl -a x64 -o tiny.msi tiny.wxs >wixl.log 2>&1 || { cat wixl.log; echo "FAIL: wixl made no MSI"; exit 1; }

# The throwaway authority and a code-signing certificate from it, its key under a password.
make_ca() {
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 2 \
    -subj "/CN=$1" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
make_ca test-ca && make_ca other-ca || { echo "FAIL: openssl made no authority"; exit 1; }
printf 'geheim-%s\n' "$$" > pass.txt
cp pass.txt pass-again.txt   # openssl reads -passin and -passout of one file as two lines
printf 'falsch\n' > wrong-pass.txt
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -aes-256-cbc \
  -pass file:pass.txt -out signer.key 2>/dev/null
openssl req -new -key signer.key -passin file:pass.txt -subj "/CN=Quv4 Signiertest/O=Test" \
  -out signer.csr 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' > ext.cnf
openssl x509 -req -in signer.csr -CA test-ca.pem -CAkey test-ca.key -CAcreateserial -days 2 \
  -extfile ext.cnf -out signer.pem 2>/dev/null
openssl pkcs12 -export -in signer.pem -inkey signer.key -passin file:pass.txt \
  -passout file:pass-again.txt -out signer.p12 2>/dev/null
[ -s signer.pem ] && [ -s signer.p12 ] || { echo "FAIL: openssl made no signing certificate"; exit 1; }

fresh_copies() {
  rm -rf files && mkdir files
  cp "$exe" files/program.exe && cp "$dll" files/library.dll && cp tiny.msi files/package.msi \
    || { echo "FAIL: no copies to sign"; exit 1; }
}
verifies() { osslsigncode verify -CAfile "$2" -in "$1" >verify.log 2>&1; }
unchanged() { cmp -s files/program.exe "$exe" && cmp -s files/library.dll "$dll" && cmp -s files/package.msi tiny.msi; }
files=(files/program.exe files/library.dll files/package.msi)

# 1. Without a certificate: said so, nothing changed, and nothing verifies.
fresh_copies
out="$(bash "$sign" "${files[@]}" 2>&1)"; code=$?
if [ $code -eq 0 ] && [[ "$out" == *"not signed"* ]] && unchanged; then pass "no certificate: '$out'"
else fail "no certificate: exit $code, '$out', files changed: $(unchanged && echo no || echo yes)"; fi
for f in "${files[@]}"; do
  verifies "$f" test-ca.pem && fail "unsigned $f verifies"
done

# 2. Certificate and key (PEM, password in a file), then the same from one PKCS#12 file:
#    every file verifies against the test authority and fails against another one.
for source in pem p12; do
  fresh_copies
  if [ $source = pem ]; then
    out="$(QUV_SIGN_CERT=signer.pem QUV_SIGN_KEY=signer.key QUV_SIGN_PASS_FILE=pass.txt bash "$sign" "${files[@]}" 2>&1)"
  else
    out="$(QUV_SIGN_CERT=signer.p12 QUV_SIGN_PASS_FILE=pass.txt bash "$sign" "${files[@]}" 2>&1)"
  fi
  code=$?
  [ $code -eq 0 ] && [[ "$out" == *"signed 3 files"* ]] || fail "$source: exit $code, '$out'"
  for f in "${files[@]}"; do
    if verifies "$f" test-ca.pem; then pass "$source: $f verifies"
    else fail "$source: $f does not verify: $(tail -n 3 verify.log)"; fi
    verifies "$f" other-ca.pem && fail "$source: $f verifies against an authority that did not sign it"
  done
done

# 3. What must fail, each leaving the files as they were.
declare -A bad=(
  ["wrong password"]="QUV_SIGN_CERT=signer.pem QUV_SIGN_KEY=signer.key QUV_SIGN_PASS_FILE=wrong-pass.txt"
  ["key not given"]="QUV_SIGN_CERT=signer.pem"
  ["key not found"]="QUV_SIGN_CERT=signer.pem QUV_SIGN_KEY=missing.key"
  ["certificate not found"]="QUV_SIGN_CERT=missing.pem QUV_SIGN_KEY=signer.key"
  ["password file not found"]="QUV_SIGN_CERT=signer.pem QUV_SIGN_KEY=signer.key QUV_SIGN_PASS_FILE=missing.txt"
)
for case in "${!bad[@]}"; do
  fresh_copies
  out="$(env ${bad[$case]} bash "$sign" "${files[@]}" 2>&1)"; code=$?
  if [ $code -ne 0 ] && unchanged; then pass "$case: refused ($(echo "$out" | head -n 1))"
  else fail "$case: exit $code, files changed: $(unchanged && echo no || echo yes)"; fi
done

[ $failures -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "signing: all cases passed"
