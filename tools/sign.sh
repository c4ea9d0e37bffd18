#!/usr/bin/env bash
# Signs Windows binaries with the vendor's code-signing certificate
# (Authenticode, SHA-256, with osslsigncode), verifies each signature, and
# checks that removing it gives back the unsigned file byte for byte.
#
#   tools/sign.sh OUT-DIR FILE...     signed copies of the files into OUT-DIR
#
# The certificate and its key come from the environment, never from the
# command line (which every user of the machine can read in ps):
#   QX_SIGN_PKCS12          the PKCS#12 file: the certificate, its key and, best, its chain
#   QX_SIGN_PASSWORD_FILE   a file whose first line is the PKCS#12 file's password, or
#   QX_SIGN_PASSWORD        the password itself
#   QX_SIGN_TIMESTAMP_URL   optional: an RFC 3161 time-stamping server, whose stamp keeps the
#                           signature valid after the certificate expires
#   QX_SIGN_CAFILE          optional: the root certificates to verify the signature against
#                           (default: the system's, /etc/ssl/certs/ca-certificates.crt); also
#                           used for the time stamp's chain when given
# The password reaches osslsigncode on its standard input (-readpass), not
# in its arguments. The signing time written into the signature is
# SOURCE_DATE_EPOCH when set: without a time stamp, signing the same file
# again gives the same bytes.
#
# The files must end on an 8-byte boundary with their PE checksum right
# (tools/pe_pad.py), or the file that comes back differs and this fails.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: tools/sign.sh OUT-DIR FILE...   (QX_SIGN_PKCS12 and its password in the environment)" >&2
  exit 2
fi
out=$1; shift
: "${QX_SIGN_PKCS12:?QX_SIGN_PKCS12 names the PKCS#12 file of the code-signing certificate}"
[ -r "$QX_SIGN_PKCS12" ] || { echo "sign: cannot read $QX_SIGN_PKCS12" >&2; exit 2; }
if [ -n "${QX_SIGN_PASSWORD_FILE:-}" ]; then
  [ -r "$QX_SIGN_PASSWORD_FILE" ] || { echo "sign: cannot read $QX_SIGN_PASSWORD_FILE" >&2; exit 2; }
elif [ -z "${QX_SIGN_PASSWORD+set}" ]; then
  echo "sign: the password of $QX_SIGN_PKCS12: set QX_SIGN_PASSWORD_FILE or QX_SIGN_PASSWORD" >&2
  exit 2
fi
command -v osslsigncode >/dev/null || { echo "sign: osslsigncode is missing (tools/setup.sh installs it)" >&2; exit 2; }

options=(-h sha256 -n qxempduty)
[ -z "${SOURCE_DATE_EPOCH:-}" ] || options+=(-time "$SOURCE_DATE_EPOCH")
[ -z "${QX_SIGN_TIMESTAMP_URL:-}" ] || options+=(-ts "$QX_SIGN_TIMESTAMP_URL")
verify=()
[ -z "${QX_SIGN_CAFILE:-}" ] || verify+=(-CAfile "$QX_SIGN_CAFILE" -TSA-CAfile "$QX_SIGN_CAFILE")

password() {
  if [ -n "${QX_SIGN_PASSWORD_FILE:-}" ]; then cat "$QX_SIGN_PASSWORD_FILE"; else printf '%s\n' "$QX_SIGN_PASSWORD"; fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
for f in "$@"; do
  name=$(basename "$f")
  signed=$out/$name
  rm -f "$signed"
  password | osslsigncode sign -pkcs12 "$QX_SIGN_PKCS12" -readpass /dev/stdin "${options[@]}" \
    -in "$f" -out "$signed" >"$work/sign.log" 2>&1 ||
    { cat "$work/sign.log" >&2; echo "sign: FAILED to sign $f" >&2; exit 1; }
  osslsigncode verify "${verify[@]}" -in "$signed" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log" >&2; echo "sign: FAILED: the signature of $signed does not verify" >&2; exit 1; }
  osslsigncode remove-signature -in "$signed" -out "$work/$name" >"$work/remove.log" 2>&1 ||
    { cat "$work/remove.log" >&2; echo "sign: FAILED to remove the signature of $signed again" >&2; exit 1; }
  cmp -s "$f" "$work/$name" ||
    { echo "sign: FAILED: $signed without its signature differs from $f (not padded by tools/pe_pad.py?)" >&2; exit 1; }
  signer=$(sed -n 's/^[[:space:]]*Subject: *//p' "$work/verify.log" | head -1)
  echo "sign: $signed: signed by $signer, verified; without its signature it is $f again"
done
