#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_caddow_dispatcher (run from tests/fuzz/): one valid reply of
every kind the dispatcher handles, as <command index, tag, body>, and whole packets (prefix 0x80)
in a compression wrapper and enciphered."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import wireFrames  # noqa: E402
from wireFrames import ils, wls, wrapper  # noqa: E402

COMMANDS = [1, 7, 90, 93, 102, 104, 105, 108, 124, 126, 127, 141, 153, 160, 171, 172, 182, 201, 202]
MD5 = b"0123456789abcdef0123456789abcdef\0"


def frame(cmd, tag, body, options=0):
    return wireFrames.frame(2, cmd, tag, body, options)


def text(s, n):
    return s.ljust(n, b"\0")[:n]


def quote(code, close):
    return text(code, 10) + struct.pack("<28f", *([close] * 7 + [1.0] * 21)) + struct.pack("<2f", 4, 6)


def code_name(code):
    return text(code, 6) + text(b"NAME", 8) + text(b"NM", 8)


def seeds():
    login = wls(b"demo") + wls(b"") + wls(b"1.0") + struct.pack("<IHd", 1, 3, 45000.0)
    yield "login", 1, 255, login + ils(b"")
    yield "login_refused", 1, 2, b""
    yield "login_new", 7, 255, struct.pack("<H", 1) + text(b"JMW_SWZS", 20) + struct.pack("<I", 20240101) + login
    yield "sql", 90, 1, struct.pack("<ii", 1, 2) + MD5 + ils("行ГΕ".encode("gbk"))
    yield "sql2", 93, 1, struct.pack("<ii", 0, 1) + MD5 + struct.pack("<II", 20240105, 93000) + ils("aГbΕ".encode("gbk"))
    for market, codes in ((1, [b"600000", b"600004"]), (2, [b"000001", b"300750"])):
        yield "codes%d" % market, 108, 0, struct.pack("<BIIH", market, 20240105, 90000, len(codes)) + b"".join(
            code_name(c) for c in codes)
        yield "quotes%d" % market, 102, 0, struct.pack("<BBIIH", market, 0, 20240105, 93100, len(codes)) + b"".join(
            quote(c, 10.0) for c in codes)
    yield "days", 104, 0, struct.pack("<B", 1) + text(b"600000", 10) + struct.pack("<I6fii", 20240105, *[1.0] * 6, 0, 2) + \
        struct.pack("<I6f", 20240103, 1, 2, 0.5, 1.5, 100, 1000) + struct.pack("<I6f", 20240104, 1, 2, 0.5, 1.6, 100, 1000)
    yield "minutes", 105, 1, struct.pack("<BB", 1, 0) + text(b"600000", 10) + struct.pack("<4fH", 10, 11, 9, 10, 2) + \
        struct.pack("<H3f", 931, 10.1, 5, 50) + struct.pack("<H3f", 932, 10.2, 6, 60)
    yield "ilvo_days", 124, 0, struct.pack("<B", 2) + text(b"000001", 10) + struct.pack("<I4fii", 20240104, 1, 2, 3, 4, 0, 1) + \
        struct.pack("<I4f", 20240104, 1, 2, 3, 4)
    yield "ilvo_one", 126, 0, struct.pack("<BII", 1, 20240105, 93500) + text(b"600004", 10) + struct.pack("<4f", 1, 2, 3, 4)
    yield "ilvo_full", 127, 0, struct.pack("<BiII", 2, 2, 20240105, 150000) + text(b"000001", 10) + struct.pack("<4f", 1, 2, 3, 4) + \
        text(b"300750", 10) + struct.pack("<4f", 5, 6, 7, 8)
    yield "plates", 141, 0, struct.pack("<IIH", 20240105, 90000, 2) + code_name(b"880001") + code_name(b"880002")
    yield "plate_members", 153, 0, struct.pack("<II", 20240105, 0) + text(b"880001", 6) + struct.pack("<H", 2) + \
        struct.pack("<B", 1) + text(b"600000", 6) + struct.pack("<B", 2) + text(b"000001", 6)
    yield "bsp", 160, 0, struct.pack("<B", 2) + text(b"300750", 6) + struct.pack("<iiI", 0, 2, 20240105) + \
        struct.pack("<IB", 20240103, 1) + struct.pack("<IB", 20240104, 2)
    yield "scores", 172, 0, struct.pack("<B", 1) + text(b"600000", 6) + struct.pack("<Iii", 20240105, 0, 1) + \
        struct.pack("<IfH", 20240104, 80.5, 3)
    yield "exrights", 182, 0, struct.pack("<IiB", 20240105, 3, 2) + text(b"600000", 6) + struct.pack("<B5f", 1, 0.5, 0, 0, 0, 0) + \
        text(b"000001", 6) + struct.pack("<B5f", 2, 0.1, 0.2, 0, 0, 0)
    yield "pool", 202, 0, struct.pack("<IIIIH", 20240105, 93000, 20240105, 93000, 2) + b"\x01" + quote(b"600000", 11) + \
        b"\x02" + quote(b"000001", 12)
    yield "scores_full", 171, 0, struct.pack("<HII", 0, 0, 0)


def main():
    out = os.path.join("corpus", "fuzz_caddow_dispatcher")
    os.makedirs(out, exist_ok=True)
    for name, cmd, tag, body in seeds():
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes([COMMANDS.index(cmd), tag]) + body)
    inner = frame(93, 1, struct.pack("<ii", 2, 3) + MD5 + struct.pack("<II", 20240105, 93000) + ils(b"x" * 300), 3)
    with open(os.path.join(out, "wrapped_enciphered"), "wb") as f:
        f.write(b"\x80" + wrapper(inner))


if __name__ == "__main__":
    main()
