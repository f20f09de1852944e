#!/usr/bin/env python3
# Expected bytes of the after-login requests in DataModuleTest: the second-generation frame with
# options 3 (route 1: enciphered, never compressed), built here independently of the wire library.
import struct


def cipher(key, data):
    # RC4 whose key schedule stops one step short (255 steps), as both ends of the protocol do.
    S = list(range(256))
    j = 0
    for i in range(255):
        j = (j + S[i] + key[i % len(key)]) % 256
        S[i], S[j] = S[j], S[i]
    i = j = 0
    out = bytearray()
    for b in data:
        i = (i + 1) % 256
        j = (j + S[i]) % 256
        S[i], S[j] = S[j], S[i]
        out.append(b ^ S[(S[i] + S[j]) % 256])
    return bytes(out)


def packet(cmd, body, options=3, key=b"ZqWop"):
    cmd_type, tag = 1, 0
    tail = struct.pack("<IBHB", cmd_type + cmd + tag, cmd_type, cmd, tag) + body
    if options & 2:
        tail = cipher(key, tail)
    return struct.pack("<HIB", 0xF0F0, 15 + len(body), options) + tail


def word_text(t):
    # The length counts the terminating zero, which follows the text.
    return struct.pack("<H", len(t) + 1) + t + b"\0"


if __name__ == "__main__":
    # DataModuleTest: a store with a Shanghai code-table header and an ex-rights header.
    print("code table SH", packet(108, struct.pack("<BII", 1, 20240105, 150000)).hex())
    print("code table SZ", packet(108, struct.pack("<BII", 2, 0, 0)).hex())
    print("ex-rights    ", packet(182, struct.pack("<II", 20240101, 17)).hex())
    # dataModuleE2ETest: a fresh store, user demo with password demo, version 3.0.1.
    print("login        ", packet(11, word_text(b"demo") + word_text(b"demo") + word_text(b"3.0.1")).hex())
    print("code table SH", packet(108, struct.pack("<BII", 1, 0, 0)).hex())
    print("ex-rights    ", packet(182, struct.pack("<II", 0, 0)).hex())
