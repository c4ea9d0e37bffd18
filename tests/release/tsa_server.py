#!/usr/bin/env python3
"""A time-stamping server (RFC 3161 over HTTP) on 127.0.0.1 for the signing
tests: it answers each request with `openssl ts -reply`, signed with a
throwaway time-stamping certificate.

usage: tsa_server.py CERTIFICATE-DIR PORT-FILE
  CERTIFICATE-DIR  holds tsa.pem and tsa.key (test_certificate.sh)
  PORT-FILE        the port it listens on is written here once it listens
Runs until it is ended (SIGTERM).
"""

import http.server
import os
import subprocess
import sys
import tempfile

CONFIG = """\
[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
serial = {dir}/tsa-serial
crypto_device = builtin
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def handler(cert_dir, config):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            with tempfile.TemporaryDirectory() as tmp:
                with open(os.path.join(tmp, "query"), "wb") as f:
                    f.write(query)
                done = subprocess.run(
                    ["openssl", "ts", "-reply", "-config", config, "-queryfile", os.path.join(tmp, "query"),
                     "-signer", os.path.join(cert_dir, "tsa.pem"), "-inkey", os.path.join(cert_dir, "tsa.key"),
                     "-out", os.path.join(tmp, "reply")], capture_output=True)
                if done.returncode != 0:
                    sys.stderr.write(done.stderr.decode(errors="replace"))
                    self.send_error(500)
                    return
                with open(os.path.join(tmp, "reply"), "rb") as f:
                    reply = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

        def log_message(self, *args):
            pass

    return Handler


def main(argv):
    if len(argv) != 3:
        print("usage: tsa_server.py CERTIFICATE-DIR PORT-FILE", file=sys.stderr)
        return 2
    cert_dir = os.path.abspath(argv[1])
    config = os.path.join(cert_dir, "tsa.cnf")
    with open(config, "w") as f:
        f.write(CONFIG.format(dir=cert_dir))
    with open(os.path.join(cert_dir, "tsa-serial"), "w") as f:
        f.write("01\n")
    server = http.server.HTTPServer(("127.0.0.1", 0), handler(cert_dir, config))
    with open(argv[2], "w") as f:
        f.write("%d\n" % server.server_address[1])
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
