#!/usr/bin/env python3
"""Payload files of an update server folder, made independently of the code under test:
zlib streams with Python's zlib, digests with md5sum.

Usage: makeFixture.py OUTDIR [BIG_MB]
Writes OUTDIR/files/... and OUTDIR/manifest.txt with one line per payload:
  <name> <md5 of the file as installed> <served name> <md5 of the served bytes> <compressed 0|1>
"""
import os
import subprocess
import sys
import zlib


def md5sum(path):
    out = subprocess.run(["md5sum", path], check=True, capture_output=True, text=True).stdout
    return out.split()[0]


def main():
    out = sys.argv[1]
    big_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    files = os.path.join(out, "files")
    os.makedirs(os.path.join(files, "bin"), exist_ok=True)
    lines = []

    def plain(name, data):
        path = os.path.join(files, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        lines.append(f"{name} {md5sum(path)} {name} {md5sum(path)} 0")

    def compressed(name, data, level=6):
        raw = os.path.join(out, "raw-" + name.replace("/", "_"))
        with open(raw, "wb") as f:
            f.write(data)
        served = name + ".z"
        path = os.path.join(files, served)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(zlib.compress(data, level))
        lines.append(f"{name} {md5sum(raw)} {served} {md5sum(path)} 1")
        os.remove(raw)

    plain("readme.txt", "新版本说明 v3.1\r\n".encode("gbk") * 20)
    plain("empty.dat", b"")
    compressed("bin/Marrowby.dat", bytes(range(256)) * 4000 + b"tail")
    compressed("config/layout.xml", b"<layout><scheme id=\"0\"/></layout>\n" * 50)
    # A small stream that inflates to 64 MiB of zeros.
    compressed("bomb.bin", bytes(64 << 20), 9)
    if big_mb:
        # About half compressible, like program files: random and zero runs in turn.
        import random
        rnd = random.Random(7)
        data = b"".join(rnd.randbytes(2048) + bytes(2048) for _ in range(big_mb * 256))
        plain("big.bin", data)
        compressed("bigz.bin", data, 6)
    with open(os.path.join(out, "manifest.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
