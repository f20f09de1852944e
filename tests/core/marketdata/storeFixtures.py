#!/usr/bin/env python3
"""Independent bytes of the store files (Python struct, little-endian, packed).

Prints the fixtures used by stkBufferFilesTest.cpp, stkDayFilesTest.cpp and
stkBlockStreamTest.cpp: headers as the writers must leave them, and whole small files.
"""
import struct

HEAD = "<IIIIBdIBII16sdId75s"  # TstkDataHeaderFull, 149 bytes
assert struct.calcsize(HEAD) == 149


def head(version=0, ftype=0, ln=0, pos=0, market=0, dt=0.0, count=0, closed=0, date=0, time=0):
    return struct.pack(HEAD, version, ftype, ln, pos, market, dt, count, closed, date, time,
                       b"\0" * 16, 0.0, 0, 0.0, b"\0" * 75)


def hexs(b):
    return "".join("%02x" % x for x in b)


def day(date, base):  # TstkDayRec: date, open, high, low, close, volume, amount
    return struct.pack("<I6f", date, base, base + 1, base - 1, base + 0.5, 1000 + base, 20000 + base)


out = {}
# Quote file header after WriteHead(20240105, 150000, 45296.625, True) of two quotes, Shenzhen.
out["clientDetailHead"] = head(1, 3, 2 * 135, 149, 2, 45296.625, 2, 1, 20240105, 150000)
# Code table header after WriteHead(20240105, 93000, 45296.375, False) of four records, Shanghai.
out["codeNameHead"] = head(1, 2, 4 * 22, 149, 1, 45296.375, 4, 0, 20240105, 93000)
# Day file after Append of five bars (dates 20240102..20240108, prices 10.5 + i) to a new file.
bars = [day(20240102 + i, 10.5 + i) for i in range(5)]
out["dayFile5"] = head(1, 4, 5 * 28, 149, 1, 0.0, 5, 0, 20240106, 0) + b"".join(bars)
# Big-order day file after Append of two records (Shenzhen).
ivd = [struct.pack("<I4f", 20240102 + i, 1.5 + i, 2.5 + i, 3.5 + i, 4.5 + i) for i in range(2)]
out["ivdFile2"] = head(1, 4, 2 * 20, 149, 2, 0.0, 2, 0, 20240103, 0) + b"".join(ivd)
# Block file (P_index 64, P_data 64 + 4 * 214) after AddStock("600000", 0) on a new file:
# one stock, one block, the entry with block 0 and the rest 0xFF.
p_index, p_data = 64, 64 + 4 * 214
blk = bytearray(p_data + 7168)
struct.pack_into("<iii", blk, 12, 1, p_data, 1)
blk[p_index:p_data] = b"\xff" * (p_data - p_index)
entry = struct.pack("<10si", b"600000", 0) + struct.pack("<H", 0) + b"\xff" * 198
blk[p_index:p_index + 214] = entry
out["blockHead"] = bytes(blk[:24])
out["blockEntry"] = bytes(blk[p_index:p_index + 214])  # the rest of the index area stays 0xFF

for k, v in out.items():
    print("%s (%d bytes):\n%s\n" % (k, len(v), hexs(v)))
