"""Second-generation packets for the fuzz seed generators: the cipher (its key schedule stops
one step short of standard RC4), the frame, the compression wrapper and the string forms."""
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
