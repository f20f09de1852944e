#!/usr/bin/env python3
"""Writes store files, sound and damaged, into OUTDIR (Python struct, little-endian, packed).

Usage: damagedStoreFiles.py OUTDIR
For each kind (code table, quotes, minutes, big-order minutes, the ex-rights journal) it writes
<kind>.good and the damaged <kind>.<damage> files the store must set aside:
  short    the sound file one byte short
  half     the first half of the sound file
  tiny     100 bytes, shorter than a header
  garbage  1000 bytes of noise
  count    a header announcing 0xFFFFFFFF records over two
Run by stkDamagedFilesTest itself, into a scratch folder.
"""
import os
import struct
import sys

HEAD = "<IIIIBdIBII16sdId75s"  # TstkDataHeaderFull, 149 bytes
assert struct.calcsize(HEAD) == 149


def head(version, ftype, ln, pos, market, count, date):
    return struct.pack(HEAD, version, ftype, ln, pos, market, 45296.5, count, 0, date, 150000,
                       b"\0" * 16, 0.0, 0, 0.0, b"\0" * 75)


def code_name(code):  # TstkCodeNameEx: code[6], name[8], initials[8]
    return struct.pack("<6s8s8s", code.encode(), b"name", b"nm")


def client_quote(code):  # TstkDetailClientRec: date, time, closed, then the 126-byte quote
    return struct.pack("<IIB10s", 20240105, 150000, 1, code.encode()) + struct.pack("<29f", *([1.5] * 29))


def minutes(code):  # TstkMinuteDatas: 6692 bytes, the code first
    return struct.pack("<10s", code.encode()) + bytes(6692 - 10)


def ilvo_minutes(code):  # TstkIlvoDataMinuteDatas: 5680 bytes, the code first
    return struct.pack("<10s", code.encode()) + bytes(5680 - 10)


def cq_batch():  # TstkCQRec2_Data: one journal batch of 1355 bytes
    return struct.pack("<II", 20240105, 1) + bytes(1355 - 8)


KINDS = {
    # name: (record size, FileType, record maker)
    "codename": (22, 2, code_name),
    "detail": (135, 3, client_quote),
    "minute": (6692, 0, minutes),
    "ilvominute": (5680, 0, ilvo_minutes),
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {}
    for name, (size, ftype, rec) in KINDS.items():
        records = rec("000001") + rec("300750")
        assert len(records) == 2 * size, name
        files[name] = head(1, ftype, 2 * size, 149, 2, 2, 20240105) + records
        files[name + ".count"] = head(1, ftype, 0xFFFFFFFF, 149, 2, 0xFFFFFFFF, 20240105) + records
    # The journal: Count is the server's running number, Len the bytes of the batches.
    files["cq"] = head(0, 0, 2 * 1355, 149, 0, 17, 20240105) + cq_batch() + cq_batch()
    files["cq.count"] = head(0, 0, 0xFFFFFFFF, 149, 0, 0xFFFFFFFF, 20240105) + cq_batch()
    noise = bytes((i * 37 + 11) & 0xFF for i in range(1000))
    for name in list(KINDS) + ["cq"]:
        good = files[name]
        with open(os.path.join(out, name + ".good"), "wb") as f:
            f.write(good)
        damaged = {"short": good[:-1], "half": good[:len(good) // 2], "tiny": good[:100],
                   "garbage": noise, "count": files[name + ".count"]}
        for damage, data in damaged.items():
            with open(os.path.join(out, name + "." + damage), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
