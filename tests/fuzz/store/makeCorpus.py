#!/usr/bin/env python3
"""Seed files of the store fuzz targets: well-formed files of each kind and a few damaged ones.

Writes into ../corpus/fuzz_storeBufferFile, fuzz_storeMarket, fuzz_storeDayFile, fuzz_storeBlockFile,
fuzz_storeJournal and fuzz_storeLists.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
HEAD = "<IIIIBdIBII16sdId75s"


def head(ftype, count, rec, market=1, date=20240105, ln=None):
    ln = count * rec if ln is None else ln
    return struct.pack(HEAD, 1, ftype, ln, 149, market, 45296.5, count, 0, date, 93000,
                       b"\0" * 16, 0.0, 0, 0.0, b"\0" * 75)


def code10(c):
    return c.encode().ljust(10, b"\0")


def save(target, name, data):
    d = os.path.join(HERE, "..", "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


codes = ["000001", "600000", "300750"]
# Buffer files: kind byte, then the file.
recs = {
    0: (22, lambda c: c.encode() + b"NAME\0\0\0\0" + b"\0" * 8, 2),
    1: (135, lambda c: struct.pack("<IIB", 20240105, 93000, 0) + code10(c) + struct.pack("<29f", *range(29)), 3),
    2: (6692, lambda c: code10(c) + b"\0" * 6682, 4),
    3: (34, lambda c: struct.pack("<II", 20240105, 93000) + code10(c) + struct.pack("<4f", 1, 2, 3, 4), 22),
    4: (5680, lambda c: code10(c) + b"\0" * 5670, 4),
    5: (126, lambda c: code10(c) + struct.pack("<29f", *range(29)), 3),
}
for kind, (size, make, ftype) in recs.items():
    body = b"".join(make(c) for c in codes)
    save("fuzz_storeBufferFile", "kind%d_good" % kind, bytes([kind]) + head(ftype, 3, size) + body)
    save("fuzz_storeBufferFile", "kind%d_badlen" % kind, bytes([kind]) + head(ftype, 3, size, ln=5) + body)
    save("fuzz_storeBufferFile", "kind%d_cut" % kind, bytes([kind]) + (head(ftype, 3, size) + body)[:149 + size + 3])
save("fuzz_storeBufferFile", "short", b"\x01" + b"\x11" * 60)

# A market's code table and one file that follows it: the companion's index (0 minutes, 1 quotes,
# 2 big-order totals, 3 big-order minutes), the table's length, the table, the companion.
table = head(2, 3, 22) + b"".join(recs[0][1](c) for c in codes)
for which, kind in enumerate((2, 1, 3, 4)):
    size, make, ftype = recs[kind]
    follows = head(ftype, 3, size) + b"".join(make(c) for c in codes)
    yesterday = head(ftype, 3, size, date=20240104) + b"".join(make(c) for c in codes)
    for name, companion in (("follows", follows), ("yesterday", yesterday), ("cut", follows[:200]), ("none", b"")):
        save("fuzz_storeMarket", "%d_%s" % (which, name), bytes([which]) + struct.pack("<H", len(table)) + table + companion)

# Day files (the same bytes serve as the big-order day file).
bars = b"".join(struct.pack("<I6f", 20240102 + i, 10 + i, 11 + i, 9 + i, 10.5 + i, 1000, 20000) for i in range(4))
save("fuzz_storeDayFile", "good", head(4, 4, 28) + bars + b"\x00")
save("fuzz_storeDayFile", "count_past", head(4, 9, 28) + bars + b"\x05")
save("fuzz_storeDayFile", "len_big", head(4, 2, 28, ln=200) + bars + b"\x20")
ivd = b"".join(struct.pack("<I4f", 20240102 + i, 1, 2, 3, 4) for i in range(3))
save("fuzz_storeDayFile", "ivd_good", head(4, 3, 20) + ivd + b"\x00")
save("fuzz_storeDayFile", "header_short", b"\x01" * 100)

# Block file: P_index 64, P_data 920; two stocks, three blocks.
p_index, p_data, block = 64, 64 + 4 * 214, 7168
b = bytearray(p_data + 3 * block)
struct.pack_into("<iii", b, 12, 2, p_data, 3)
b[p_index:p_data] = b"\xff" * (p_data - p_index)
for i, (c, n, blocks) in enumerate((("600000", 300, (0, 1)), ("000001", 5, (2,)))):
    entry = bytearray(b"\xff" * 214)
    entry[0:14] = code10(c) + struct.pack("<i", n)
    for j, blk in enumerate(blocks):
        struct.pack_into("<H", entry, 14 + 2 * j, blk)
    b[p_index + 214 * i:p_index + 214 * (i + 1)] = entry
for i in range(300):
    struct.pack_into("<I6f", b, p_data + (i // 256) * block + (i % 256) * 28, 20000101 + i, 1, 2, 3, 4, 5, 6)
save("fuzz_storeBlockFile", "two_stocks", bytes(b))
save("fuzz_storeBlockFile", "head_only", bytes(b[:p_data]))
save("fuzz_storeBlockFile", "empty", b"")

# The ex-rights journal: a header (Count is the server's running number, Len the batches' bytes)
# and 1355-byte batches.
batch = struct.pack("<II", 20240105, 1) + b"\0" * (1355 - 8)
save("fuzz_storeJournal", "good", head(0, 17, 1355, ln=2 * 1355) + batch * 2)
save("fuzz_storeJournal", "empty_head", struct.pack(HEAD, 0, 0, 0, 149, 0, 0.0, 0, 0, 0, 0,
                                                    b"\0" * 16, 0.0, 0, 0.0, b"\0" * 75))
save("fuzz_storeJournal", "cut", (head(0, 17, 1355, ln=2 * 1355) + batch * 2)[:-1])
save("fuzz_storeJournal", "short", b"\x11" * 60)

# The list files: kind byte 0, the in-memory ex-rights table's file (keys of 8 bytes, an int32
# count, 20-byte events); kind byte 1, the named-mapping list.
def cq_key(k, events):
    return k + struct.pack("<i", len(events)) + b"".join(struct.pack("<I4f", *e) for e in events)


def cq_head(n):
    return struct.pack(HEAD, 0, 0, 0, 149, 0, 0.0, n, 0, 0, 0, b"\0" * 16, 0.0, 0, 0.0, b"\0" * 75)


table = cq_head(2) + cq_key(b"SH600000", [(20210604, 0.1, 0.3, 0, 0), (20230616, 0.5, 0, 0.1, 4.5)]) + \
    cq_key(b"SZ000001", [])
save("fuzz_storeLists", "table_good", b"\x00" + table)
save("fuzz_storeLists", "table_empty", b"\x00" + cq_head(0))
save("fuzz_storeLists", "table_key_cut", b"\x00" + table + b"SZ00")
save("fuzz_storeLists", "mappings_good",
     b"\x01<Config><HQ><SH MapName=\"HQ_SH\"/><SZ MapName=\"HQ_SZ\"/></HQ></Config>")
save("fuzz_storeLists", "mappings_no_name", b"\x01<Config><HQ><SH/></HQ></Config>")
