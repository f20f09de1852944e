#!/usr/bin/env python3
"""Independent bytes of the in-memory ex-rights table's file (Python struct, little-endian, packed).

The file: the 149-byte store header, zero except DataPos = 149 and Count = number of keys; then per
key the key (8 bytes), its event count (int32) and the events (uint32 date, four float32: dividend,
bonus + conversion, rights shares, rights price; 20 bytes each).

Prints the fixtures of StockCQTest.cpp: the file SaveToFile must write for the table the test
builds, and damaged files LoadFromFile must refuse whole.
"""
import struct

HEAD = "<IIIIBdIBII16sdId75s"  # TstkDataHeaderFull, 149 bytes
assert struct.calcsize(HEAD) == 149
EVENT = "<I4f"
assert struct.calcsize(EVENT) == 20


def head(count):
    return struct.pack(HEAD, 0, 0, 0, 149, 0, 0.0, count, 0, 0, 0, b"\0" * 16, 0.0, 0, 0.0, b"\0" * 75)


def key(k, events):
    return k.encode("ascii") + struct.pack("<i", len(events)) + b"".join(struct.pack(EVENT, *e) for e in events)


def hexs(b):
    return "".join("%02x" % x for x in b)


# The table of the test, in the order it adds: Shenzhen 000001 first, then Shanghai 600000 with
# three events added out of date order (the second 20230616 added after the first comes first),
# then Shanghai 600036 with no events.
sz = [(20220722, 0.228, 0.0, 0.0, 0.0)]
sh = [(20210604, 0.1, 0.3, 0.0, 0.0),
      (20230616, 0.5, 0.0, 0.0, 0.0),  # added last: the newest of its date comes first
      (20230616, 0.25, 0.0, 0.1, 4.5)]
good = head(3) + key("SZ000001", sz) + key("SH600000", sh) + key("SH600036", [])

out = {}
out["table"] = good
out["shortHead"] = good[:148]
out["keyCut"] = good + b"SH60"  # a fourth key of 4 bytes
out["countCut"] = head(4)[:149] + good[149:] + b"SH600100\x01\x00"
out["eventsCut"] = good[:149 + 12 + 20 + 12 + 50]  # inside the second key's events
out["negativeCount"] = head(1) + b"SH600000" + struct.pack("<i", -1)
out["twice"] = head(2) + key("SH600000", sh[:1]) + key("sh600000", sh[1:])
out["headCountsMore"] = head(4) + good[149:]  # a whole key missing at the end
out["empty"] = head(0)

# Each file as its header's non-zero runs (offset: hex) and the bytes after the header.
for k, v in out.items():
    h = v[:149]
    runs = []
    i = 0
    while i < len(h):
        if h[i]:
            j = i
            while j < len(h) and (h[j] or (j + 1 < len(h) and h[j + 1])):
                j += 1
            runs.append("%d: %s" % (i, hexs(h[i:j])))
            i = j
        else:
            i += 1
    print("%s (%d bytes): header %s%s\n  body %s\n" % (k, len(v), ", ".join(runs) or "zero",
                                                      "" if len(h) == 149 else " (cut at %d)" % len(h), hexs(v[149:])))
