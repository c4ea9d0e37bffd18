#!/usr/bin/env bash
# A throwaway certificate authority, a code-signing certificate and a
# time-stamping certificate it issued, for the signing tests; valid for two
# days.
#
#   tests/release/test_certificate.sh DIR
#     DIR/ca.pem             the authority's certificate (what a verifier trusts)
#     DIR/signer.p12         the code-signing certificate, its key and the authority's
#                            certificate, as a vendor gets them (PKCS#12)
#     DIR/password           the PKCS#12 file's password (readable by its owner only)
#     DIR/tsa.pem, tsa.key   the time-stamping certificate and its key (tsa_server.py)
set -euo pipefail
dir=${1:?usage: test_certificate.sh DIR}
mkdir -p "$dir"
cd "$dir"
umask 077
rm -f ./*.pem ./*.key ./*.csr ./*.ext ./*.srl signer.p12 password

# issue NAME SUBJECT EXTENDED-KEY-USAGE: NAME.pem and NAME.key, issued by the authority.
issue() {
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
  printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature "extendedKeyUsage=$3" >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile "$1.ext" \
    -out "$1.pem" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}

openssl rand -hex 16 >password
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=qxempduty test CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
issue signer "/O=qxempduty test/CN=qxempduty test signer" codeSigning
issue tsa "/CN=qxempduty test time stamps" critical,timeStamping
openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -passout file:password -out signer.p12
# The signing key lives on in signer.p12 only; the authority issues nothing more.
rm -f ca.key ca.srl signer.key signer.pem
echo "test certificate: $dir/signer.p12, issued by $dir/ca.pem"
