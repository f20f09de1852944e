#!/usr/bin/env python3
"""Reference values and files for the chart core tests, written apart from the C++ code.

- kdj_9_3_3.csv, arbr_26.csv: the Chinese KDJ(9,3,3) and ARBR(26) of fixtures/bars.csv in exact
  rational arithmetic (fractions) over the 32-bit float prices the day files hold.
- isoweeks.csv: ISO 8601 (year, week) of dates around every year end 1995..2040 and every 5th day
  between, from Python's date.isocalendar().
- store/: a buy/sell-point file (.bsp), a short one that claims more records than it holds, a
  big-order day file (.ivd) and a score file (.sco), built with struct.
- dzh/: the other vendor's day file (block-indexed) and ex-rights files, built with struct.
- ../../fuzz/corpus/fuzz_chartFiles: small seeds of the chart core's fuzz target.

Run from anywhere: python3 genFixtures.py (after reference/genReference.js wrote bars.csv).
"""
import datetime
import os
import struct
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
FIX = os.path.join(HERE, "fixtures")


def f32(x):
    return struct.unpack("<f", struct.pack("<f", float(x)))[0]


def read_bars():
    bars = []
    with open(os.path.join(FIX, "bars.csv")) as f:
        for line in f:
            d, o, h, l, c, v = line.strip().split(",")
            bars.append((int(d), Fraction(f32(o)), Fraction(f32(h)), Fraction(f32(l)), Fraction(f32(c)), int(v)))
    return bars


def num(x):
    return "none" if x is None else "%.12g" % float(x)


def kdj(bars, n=9, m1=3, m2=3):
    rows = []
    k = d = Fraction(50)
    for i in range(len(bars)):
        win = bars[max(0, i - n + 1): i + 1]
        hh = max(b[2] for b in win)
        ll = min(b[3] for b in win)
        rng = hh - ll
        if rng == 0:
            rng = Fraction(1)
        rsv = (bars[i][4] - ll) / rng * 100
        k = ((m1 - 1) * k + rsv) / m1
        d = ((m2 - 1) * d + k) / m2
        rows.append((i, rsv, k, d, 3 * k - 2 * d))
    return rows


def arbr(bars, n=26):
    # AR = SUM(H-O, N) / SUM(O-L, N) * 100, BR = SUM(MAX(0, H-C'), N) / SUM(MAX(0, C'-L), N) * 100,
    # from bar N on; no value for a zero denominator. A bar of the first window (1 .. N) that
    # opened at its low counts 1 in SUM(O-L) for as long as it is inside the window.
    def ar_term(a):
        d = bars[a][1] - bars[a][3]
        return Fraction(1) if d == 0 and a <= n else d

    rows = []
    for i in range(n, len(bars)):
        w = range(i - n + 1, i + 1)
        ar1 = sum(bars[a][2] - bars[a][1] for a in w)
        ar2 = sum(ar_term(a) for a in w)
        br1 = sum(max(Fraction(0), bars[a][2] - bars[a - 1][4]) for a in w)
        br2 = sum(max(Fraction(0), bars[a - 1][4] - bars[a][3]) for a in w)
        rows.append((i, ar1 / ar2 * 100 if ar2 else None, br1 / br2 * 100 if br2 else None))
    return rows


HEAD = "<IIIIBdIBII16sdId75s"  # the store's 149-byte header
assert struct.calcsize(HEAD) == 149


def head(count, nbytes, date, market=1):
    return struct.pack(HEAD, 1, 4, nbytes, 149, market, 0.0, count, 0, date, 0, b"\0" * 16, 0.0, 0, 0.0, b"\0" * 75)


def write(path, data):
    path = os.path.join(FIX, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def store_files():
    bsp = [(20240103, 1), (20240105, 2), (20240106, 3), (20240110, 4)]  # 20240106: a Saturday
    body = b"".join(struct.pack("<IB", d, z) for d, z in bsp)
    write("store/600000.bsp", head(len(bsp), len(body), bsp[-1][0]) + body)
    # Claims five records, holds two and three bytes of a third.
    write("store/600001.bsp", head(5, 25, 20240110) + body[:10] + body[10:13])
    ivd = [(20240102, 1.0, 2.0, 3000.0, 1000.0), (20240103, 1.0, 2.0, 500.0, 2500.0),
           (20240104, 1.0, 2.0, 90000.0, 10.0)]  # the last claims buys beyond the day's amount
    body = b"".join(struct.pack("<I4f", *r) for r in ivd)
    write("store/600000.ivd", head(len(ivd), len(body), ivd[-1][0]) + body)
    sco = [(20240102, 75.0, 1), (20240103, 80.0, 2), (20240105, 70.0, 3)]
    body = b"".join(struct.pack("<IfH", *r) for r in sco)
    write("store/600000.sco", head(len(sco), len(body), sco[-1][0]) + body)


POS_INDEX = 24
INDEX_CAPACITY = 4096
POS_DATA = POS_INDEX + INDEX_CAPACITY * 64
BLOCK = 256 * 32


def unix(y, m, d):
    return int((datetime.date(y, m, d) - datetime.date(1970, 1, 1)).days * 86400)


def dzh_day(i):
    dt = datetime.date(2020, 1, 1) + datetime.timedelta(days=i)
    p = 10.0 + i / 100.0
    return struct.pack("<i6fHH", unix(dt.year, dt.month, dt.day), p, p + 0.5, p - 0.5, p + 0.25, 1000.0 + i, 1e5 + i, i % 7, i % 5)


def dzh_files():
    # Stock A: 300 days in blocks 0 and 2; stock B: 3 days in block 1; stock C claims 10 days in a
    # block the file never allocated.
    stocks = [(b"600000", 300, [0, 2]), (b"000001", 3, [1]), (b"600999", 10, [7])]
    blocks = {0: [dzh_day(i) for i in range(256)], 2: [dzh_day(i) for i in range(256, 300)],
              1: [dzh_day(1000 + i) for i in range(3)]}
    nblocks = 3
    out = bytearray(POS_DATA + nblocks * BLOCK)
    struct.pack_into("<iii", out, 12, len(stocks), POS_DATA, nblocks)
    for k in range(POS_INDEX, POS_DATA):
        out[k] = 0xFF
    for n, (code, count, blks) in enumerate(stocks):
        ids = blks + [0xFFFF] * (25 - len(blks))
        struct.pack_into("<10si25H", out, POS_INDEX + n * 64, code, count, *ids)
    for b, recs in blocks.items():
        rec = b"".join(recs)
        out[POS_DATA + b * BLOCK: POS_DATA + b * BLOCK + len(rec)] = rec
    write("dzh/day.dat", bytes(out))

    def stock(code):
        return struct.pack("<i16s", -1, code)

    def cq(date, sg, pg, pgp, fh):
        return struct.pack("<i4f", date, sg, pg, pgp, fh)

    body = (b"\0" * 8 + cq(unix(2019, 1, 1), 9, 9, 9, 9)  # before any stock: skipped
            + stock(b"600000") + cq(unix(2021, 6, 1), 0.3, 0, 0, 0.5) + cq(unix(2022, 7, 1), 0, 0.1, 5.0, 0.2)
            + stock(b"000001") + stock(b"600999") + cq(86400, 0, 0, 0, 1.0))
    write("dzh/cq.dat", body)
    write("dzh/cq_empty.dat", b"\0" * 8)
    write("dzh/cq_short.dat", body[:-7])


def fuzz_seeds(bars):
    out = os.path.join(HERE, "..", "..", "fuzz", "corpus", "fuzz_chartFiles")
    os.makedirs(out, exist_ok=True)

    def seed(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    with open(os.path.join(FIX, "dzh", "cq.dat"), "rb") as f:
        seed("cq", b"\0" + f.read())
    entries = struct.pack("<10si25H", b"600000", 3, 0, *([0xFFFF] * 24)) + \
        struct.pack("<10si25H", b"000001", 300, 1, 0, *([0xFFFF] * 23))
    seed("day", b"\1" + struct.pack("<ii", 2, 2) + entries + b"".join(dzh_day(i) for i in range(4)))
    with open(os.path.join(FIX, "store", "600001.bsp"), "rb") as f:
        seed("bsp", b"\2" + f.read())
    recs = b"".join(struct.pack("<I6f", b[0], float(b[1]), float(b[2]), float(b[3]), float(b[4]), b[5], b[5] * 10.0)
                    for b in bars[:40])
    seed("bars", b"\3" + recs)


def main():
    bars = read_bars()
    with open(os.path.join(FIX, "kdj_9_3_3.csv"), "w") as f:
        for i, rsv, k, d, j in kdj(bars):
            f.write("%d,%s,%s,%s,%s\n" % (i, num(rsv), num(k), num(d), num(j)))
    with open(os.path.join(FIX, "arbr_26.csv"), "w") as f:
        for i, ar, br in arbr(bars):
            f.write("%d,%s,%s\n" % (i, num(ar), num(br)))
    with open(os.path.join(FIX, "isoweeks.csv"), "w") as f:
        days = set()
        for y in range(1995, 2041):
            jan1 = datetime.date(y, 1, 1)
            days.update(jan1 + datetime.timedelta(days=k) for k in range(-10, 11))
        d = datetime.date(1995, 1, 1)
        while d < datetime.date(2041, 1, 1):
            days.add(d)
            d += datetime.timedelta(days=5)
        for d in sorted(days):
            y, w, _ = d.isocalendar()
            f.write("%d,%d,%d\n" % (d.year * 10000 + d.month * 100 + d.day, y, w))
    store_files()
    dzh_files()
    fuzz_seeds(bars)


if __name__ == "__main__":
    main()
