#!/usr/bin/env python3
"""Writes the seed corpora of the wire fuzz targets (run from tests/fuzz/)."""
import os
import struct
import zlib

KEY = b"ZqWop"


def keystream(n, key=KEY):
    S = list(range(256))
    j = 0
    for i in range(255):  # the protocol's schedule stops one step short of standard RC4
        j = (S[i] + j + key[i % len(key)]) % 256
        S[i], S[j] = S[j], S[i]
    i = j = 0
    out = []
    for _ in range(n):
        i = (i + 1) % 256
        j = (S[i] + j) % 256
        S[i], S[j] = S[j], S[i]
        out.append(S[(S[i] + S[j]) % 256])
    return bytes(out)


def frame(route, cmd, tag, body, options):
    clear = struct.pack("<IBHB", route + cmd + tag, route, cmd, tag) + body
    if options & 2:
        clear = bytes(a ^ b for a, b in zip(clear, keystream(len(clear))))
    return struct.pack("<HIB", 0xF0F0, 15 + len(body), options) + clear


def wrapper(inner):
    z = zlib.compress(inner)
    return frame(2, 10000, 0, struct.pack("<II", len(inner), len(z)) + z + b"\0", 0)


def wls(s):
    return struct.pack("<H", len(s) + 1) + s + b"\0"


def ils(s):
    return struct.pack("<i", len(s) + 1) + s + b"\0"


def sql2_reply(text):
    md5 = b"0123456789abcdef0123456789abcdef\0"
    return frame(2, 93, 1, struct.pack("<ii", 3, 7) + md5 + struct.pack("<II", 20240105, 93000) + ils(text), 0)


keep_alive = frame(1, 0, 0, b"", 3)
login = frame(1, 11, 0, wls(b"u1") + wls(b"p") + wls(b"1.0"), 3)
reply = sql2_reply("甲Г乙ГΕ".encode("gbk") * 20)


def write(target, name, data):
    os.makedirs(os.path.join("corpus", target), exist_ok=True)
    with open(os.path.join("corpus", target, name), "wb") as f:
        f.write(data)


write("fuzz_wire_reassembler", "stream", b"\x07" + keep_alive + login + wrapper(reply) + keep_alive[:9])
write("fuzz_wire_reassembler", "bytewise", b"\x00" + login * 3)
write("fuzz_wire_package", "keep_alive", keep_alive)
write("fuzz_wire_package", "login", login)
write("fuzz_wire_package", "sql2_reply", reply)
write("fuzz_wire_package", "wrapper", wrapper(reply))
write("fuzz_wire_package", "wrapper_enciphered", wrapper(frame(2, 93, 1, reply[15:], 2)))
