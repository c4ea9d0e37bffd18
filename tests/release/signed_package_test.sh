#!/usr/bin/env bash
# The release package signed with a throwaway certificate, against the
# unsigned one, from the release build that tools/package.sh left (built if
# it is not; no second build):
#   - each binary in the signed zip verifies against the throwaway authority,
#     and SHA256SUMS is of the signed files;
#   - one changed byte in the signed DLL fails the verification;
#   - each binary without its signature is byte for byte the one in the
#     unsigned zip (the bytes that tools/package.sh --twice finds reproducible);
#   - signing the unsigned DLL once more gives the same signed bytes, with the
#     password in the environment or in a file, and never in osslsigncode's
#     arguments;
#   - a signature with a time stamp from a time-stamping server (a local one,
#     tsa_server.py) verifies, time stamp included, and comes off as cleanly.
#
#   tests/release/signed_package_test.sh [WORK-DIR]   (default build/signed-package)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../../tools/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib.sh"
root=$qx_root
work=${1:-$qx_build/signed-package}
programs=(qxempduty.dll qxtable.exe qxcheck.exe)

fail() { echo "signed package test: FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cert=$work/certificate
"$root/tests/release/test_certificate.sh" "$cert"

"$root/tools/package.sh" --dist "$work/unsigned" >"$work/unsigned.log" 2>&1 ||
  { cat "$work/unsigned.log" >&2; fail "the unsigned package"; }
QX_SIGN_PKCS12=$cert/signer.p12 QX_SIGN_PASSWORD_FILE=$cert/password QX_SIGN_CAFILE=$cert/ca.pem \
  "$root/tools/package.sh" --dist "$work/signed" >"$work/signed.log" 2>&1 ||
  { cat "$work/signed.log" >&2; fail "the signed package"; }
grep '^sign: \|^package: ' "$work/signed.log"

for kind in unsigned signed; do
  zip=$(ls "$work/$kind"/qxempduty-*-win32.zip)
  mkdir -p "$work/$kind/files"
  python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work/$kind/files"
done
signed=$work/signed/files unsigned=$work/unsigned/files
(cd "$signed" && sha256sum --quiet -c SHA256SUMS) || fail "the signed files do not match their SHA256SUMS"

for f in "${programs[@]}"; do
  osslsigncode verify -CAfile "$cert/ca.pem" -in "$signed/$f" >"$work/verify-$f.log" 2>&1 ||
    { cat "$work/verify-$f.log" >&2; fail "$f in the signed zip does not verify against the test authority"; }
  cmp -s "$signed/$f" "$unsigned/$f" && fail "$f in the signed zip is the unsigned file"
  osslsigncode remove-signature -in "$signed/$f" -out "$work/$f" >/dev/null ||
    fail "cannot remove the signature of $f"
  cmp "$work/$f" "$unsigned/$f" || fail "$f without its signature is not the unsigned file"
  echo "signed package test: $f ($(stat -c %s "$signed/$f") bytes signed, $(stat -c %s "$unsigned/$f") unsigned):" \
    "verifies; without its signature, the unsigned file"
done
sed -n 's/^[[:space:]]*Subject: *//p' "$work/verify-qxempduty.dll.log" | head -2 |
  sed 's/^/signed package test: chain: /'

# One changed byte, a third into the DLL (in its code).
python3 - "$signed/qxempduty.dll" "$work/changed.dll" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = len(data) // 3
data[at] ^= 0x01
open(sys.argv[2], "wb").write(data)
print("signed package test: byte %d (0x%x) of qxempduty.dll changed" % (at, at))
PY
if osslsigncode verify -CAfile "$cert/ca.pem" -in "$work/changed.dll" >"$work/verify-changed.log" 2>&1; then
  fail "the DLL with a changed byte still verifies"
fi
# The file's digest no longer matches the signed one (osslsigncode 2.5 also
# names the PE checksum, which the signature does not cover).
mismatch=$(grep -m1 -E 'Calculated message digest.*MISMATCH' "$work/verify-changed.log") ||
  { cat "$work/verify-changed.log" >&2; fail "no digest mismatch reported"; }
echo "signed package test: the changed DLL fails verification: $(tr -s ' \t' ' ' <<<"$mismatch")"

# The same signature again (the signing time is the commit's, not the
# clock's), the password from the environment and from the file, through an
# osslsigncode that notes its arguments, which every user sees in ps.
mkdir -p "$work/shim"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\nexec "%s" "$@"\n' "$work/arguments" "$(command -v osslsigncode)" \
  >"$work/shim/osslsigncode"
chmod +x "$work/shim/osslsigncode"
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)}
PATH=$work/shim:$PATH QX_SIGN_PKCS12=$cert/signer.p12 QX_SIGN_PASSWORD=$(cat "$cert/password") \
  QX_SIGN_CAFILE=$cert/ca.pem SOURCE_DATE_EPOCH=$epoch "$root/tools/sign.sh" "$work/again" "$unsigned/qxempduty.dll" >/dev/null
cmp "$work/again/qxempduty.dll" "$signed/qxempduty.dll" || fail "signing the DLL again gave other bytes"
PATH=$work/shim:$PATH QX_SIGN_PKCS12=$cert/signer.p12 QX_SIGN_PASSWORD_FILE=$cert/password \
  QX_SIGN_CAFILE=$cert/ca.pem SOURCE_DATE_EPOCH=$epoch "$root/tools/sign.sh" "$work/again2" "$unsigned/qxempduty.dll" >/dev/null
cmp "$work/again2/qxempduty.dll" "$signed/qxempduty.dll" || fail "signing the DLL again gave other bytes"
grep -q '^sign ' "$work/arguments" || fail "the shim saw no signing"
! grep -qF "$(cat "$cert/password")" "$work/arguments" || fail "the password was in osslsigncode's arguments"
echo "signed package test: signing the unsigned DLL again gives the same bytes, the password from the" \
  "environment or a file; in none of $(wc -l <"$work/arguments") osslsigncode command lines"
# With a time stamp, from a server on this machine.
"$root/tests/release/tsa_server.py" "$cert" "$work/tsa-port" &
tsa=$!
trap 'kill "$tsa" 2>/dev/null || true' EXIT
qx_within 100 test -s "$work/tsa-port" || fail "the time-stamping server did not start"
QX_SIGN_PKCS12=$cert/signer.p12 QX_SIGN_PASSWORD_FILE=$cert/password QX_SIGN_CAFILE=$cert/ca.pem \
  QX_SIGN_TIMESTAMP_URL=http://127.0.0.1:$(cat "$work/tsa-port")/ \
  "$root/tools/sign.sh" "$work/stamped" "$unsigned/qxempduty.dll"
osslsigncode verify -CAfile "$cert/ca.pem" -TSA-CAfile "$cert/ca.pem" -in "$work/stamped/qxempduty.dll" \
  >"$work/verify-stamped.log" 2>&1 || { cat "$work/verify-stamped.log" >&2; fail "the time-stamped DLL"; }
grep -q "Timestamp Server Signature verification: ok" "$work/verify-stamped.log" ||
  { cat "$work/verify-stamped.log" >&2; fail "no verified time stamp"; }
# (osslsigncode 2.9 says "Timestamp time:", 2.5 "The signature is timestamped:".)
echo "signed package test: time-stamped DLL verifies:" \
  "$(grep -m1 -E 'Timestamp time:|signature is timestamped:' "$work/verify-stamped.log" | tr -s ' \t' ' ')"
echo "signed package test: passed"
