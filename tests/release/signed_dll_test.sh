#!/usr/bin/env bash
# The DLL signed as a release is (stripped, padded by tools/pe_pad.py, signed
# by tools/sign.sh with a throwaway certificate, which verifies it against
# the throwaway authority and takes the signature off again to compare) still
# loads at the desk: a host program beside it, under this tree's Wine, loads
# it from its own folder and stores a card swiped into its dialog.
#
#   signed_dll_test.sh STRIP DLL HOST-TESTS-EXE WORK-DIR
# Runs in the test fixtures of a Windows build tree (QX_WINE_DIR, the test
# database's settings in the environment).
set -euo pipefail
strip=$1 dll=$2 host=$3 work=$4
tools=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools" && pwd)

rm -rf "$work"
mkdir -p "$work/desk"
"$(dirname "${BASH_SOURCE[0]}")/test_certificate.sh" "$work/certificate"
"$strip" --strip-all -o "$work/qxempduty.dll" "$dll"
python3 "$tools/pe_pad.py" "$work/qxempduty.dll"
# The password from the environment this time (the package test reads it from a file).
QX_SIGN_PKCS12=$work/certificate/signer.p12 QX_SIGN_PASSWORD=$(cat "$work/certificate/password") \
  QX_SIGN_CAFILE=$work/certificate/ca.pem "$tools/sign.sh" "$work/desk" "$work/qxempduty.dll"

# The host finds the DLL beside itself before any other.
cp "$host" "$work/desk/"
cd "$work/desk"
"$tools/wine-run.sh" "$work/desk/$(basename "$host")" \
  --gtest_filter='Host.LoadsAndFindsTheFourExportsByOrdinal:Host.ACardSwipedAtTheDeskIsStored' | tee "$work/host.log"
loaded=$(sed -n 's/^library: //p' "$work/host.log" | tr -d '\r')
# Wine shows the folder as a path on its drive Z:.
case ${loaded//\\//} in
*"$work/desk/qxempduty.dll") echo "signed DLL test: the host loaded the signed DLL, $loaded, and stored the card" ;;
*) echo "signed DLL test: FAILED: the host loaded ${loaded:-no library}, not $work/desk/qxempduty.dll" >&2; exit 1 ;;
esac
