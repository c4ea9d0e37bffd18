#!/usr/bin/env python3
"""Makes stripped PE files ready for an Authenticode signature that can be
taken off again without a trace: pads each file with zero bytes to a
multiple of 8 and writes its PE checksum.

A signature goes into a certificate table at the end of the file, which
starts on an 8-byte boundary: a signing tool first pads the file, and
removing the signature keeps that padding and writes the checksum anew.
A stripped binary ends with its COFF string table, at any length. Padded
here the same way, the unsigned file is byte for byte the signed one
without its certificate table and its entry in the header.

usage: pe_pad.py FILE...   (changes the files in place; prints one line each)
"""

import struct
import sys

ALIGNMENT = 8


def checksum_offset(data):
    """Where the optional header's CheckSum field lies."""
    if data[:2] != b"MZ":
        raise ValueError("no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    # The signature, the 20-byte file header, then 64 bytes of the optional
    # header (the same in PE32 and PE32+) before CheckSum.
    return pe + 4 + 20 + 64


def pe_checksum(data, offset):
    """The checksum the PE format defines: the 16-bit one's-complement sum
    of the file's little-endian words, the CheckSum field taken as zero,
    plus the file's length."""
    body = data[:offset] + b"\0\0\0\0" + data[offset + 4:]
    if len(body) % 2:
        body += b"\0"
    total = sum(struct.unpack("<%dH" % (len(body) // 2), body))
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def pad(data):
    """The file padded to the alignment, with its checksum written."""
    data = bytearray(data) + b"\0" * (-len(data) % ALIGNMENT)
    offset = checksum_offset(data)
    struct.pack_into("<I", data, offset, pe_checksum(data, offset))
    return bytes(data)


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    for path in argv[1:]:
        with open(path, "rb") as f:
            before = f.read()
        try:
            after = pad(before)
        except ValueError as e:
            print("%s: not a PE file (%s)" % (path, e), file=sys.stderr)
            return 1
        with open(path, "wb") as f:
            f.write(after)
        print("pe_pad: %s: %d bytes, %d added, checksum %08x"
              % (path, len(after), len(after) - len(before), struct.unpack_from("<I", after, checksum_offset(after))[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
