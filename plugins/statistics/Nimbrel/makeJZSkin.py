#!/usr/bin/env python3
"""Draws the eight pictures of the framed article window into skins/JZSkin/: the top band, the two
upper and the two lower side pieces, the bottom band (GIF) and the two title end pieces (JPEG).
Standard library only: the GIF (LZW) and baseline JPEG writers are below. Run it from anywhere;
the files it writes are committed, so the build needs no Python.

The frame is dark red and gold, the colours of the article page it surrounds (black ground,
#CECE00 text): the top band is 800 x 90 with a lighter strip from 30 to 60 for the title, the
sides 24 pixels wide, the bottom band 36 high."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "skins", "JZSkin")

WIDTH = 800
TOP_H = 90
SIDE_W = 24
BOTTOM_H = 36
SIDE_TOP_H = 300
SIDE_BOTTOM_H = 200
TITLE_W, TITLE_H = 120, 90

INK = (0x0C, 0x02, 0x02)
WINE = (0x5A, 0x10, 0x12)
DEEP = (0x2A, 0x06, 0x08)
GOLD = (0xD8, 0xB0, 0x40)
PALE = (0xF4, 0xDC, 0x80)
BRONZE = (0x8A, 0x62, 0x1E)


def mix(a, b, t):
    t = min(1.0, max(0.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


class Canvas:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1):
            self.set(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1):
            self.set(x, y, c)

    def diamond(self, cx, cy, r, c, edge):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = abs(x - cx) + abs(y - cy)
                if d < r:
                    self.set(x, y, c)
                elif d == r:
                    self.set(x, y, edge)


def palette_of(canvas):
    colours = sorted({c for row in canvas.px for c in row})
    if len(colours) > 256:
        raise ValueError("more than 256 colours: %d" % len(colours))
    return colours


def lzw(indices, min_code):
    clear, end = 1 << min_code, (1 << min_code) + 1
    table = {(i,): i for i in range(clear)}
    next_code, size = end + 1, min_code + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    emit(clear)
    w = ()
    for k in indices:
        wk = w + (k,)
        if wk in table:
            w = wk
            continue
        emit(table[w])
        if next_code < 4096:
            table[wk] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            next_code, size = end + 1, min_code + 1
        w = (k,)
    if w:
        emit(table[w])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def write_gif(path, canvas):
    colours = palette_of(canvas)
    depth = max(1, math.ceil(math.log2(max(2, len(colours)))))
    index = {c: i for i, c in enumerate(colours)}
    table = b"".join(bytes(c) for c in colours) + b"\0\0\0" * ((1 << depth) - len(colours))
    data = lzw([index[c] for row in canvas.px for c in row], max(2, depth))
    with open(path, "wb") as f:
        f.write(b"GIF89a" + struct.pack("<HHBBB", canvas.w, canvas.h, 0x80 | (depth - 1), 0, 0) + table)
        f.write(b"," + struct.pack("<HHHHB", 0, 0, canvas.w, canvas.h, 0) + bytes([max(2, depth)]))
        for i in range(0, len(data), 255):
            chunk = data[i:i + 255]
            f.write(bytes([len(chunk)]) + chunk)
        f.write(b"\0;")


# ---- baseline JPEG (4:4:4, standard tables) ---------------------------------------------------

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27,
          20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58,
          59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69,
          56, 14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104,
          113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
            99, 99, 47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728"
    "292a3435363738393a434445464748494a535455565758595a636465666768696a737475767778797a83848586878889"
    "8a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2"
    "e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a26"
    "2728292a35363738393a434445464748494a535455565758595a636465666768696a737475767778797a828384858687"
    "88898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9da"
    "e2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa"))
for _counts, _symbols in (AC_LUMA, AC_CHROMA):
    assert sum(_counts) == len(_symbols) == 162


def huffman_codes(spec):
    counts, symbols = spec
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out, self.acc, self.n = bytearray(), 0, 0

    def put(self, code, length):
        self.acc = (self.acc << length) | code
        self.n += length
        while self.n >= 8:
            byte = (self.acc >> (self.n - 8)) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
            self.n -= 8
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


def scaled(table, quality):
    s = 5000 / quality if quality < 50 else 200 - 2 * quality
    return [min(255, max(1, (q * s + 50) // 100)) for q in table]


COS = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]


def fdct(block):
    out = [0.0] * 64
    for v in range(8):
        for u in range(8):
            s = 0.0
            for y in range(8):
                row = block[y * 8:(y + 1) * 8]
                cy = COS[v][y]
                for x in range(8):
                    s += row[x] * COS[u][x] * cy
            cu = math.sqrt(0.5) if u == 0 else 1.0
            cv = math.sqrt(0.5) if v == 0 else 1.0
            out[v * 8 + u] = 0.25 * cu * cv * s
    return out


def magnitude(v):
    n = abs(v).bit_length()
    return n, (v if v >= 0 else v + (1 << n) - 1)


def write_jpeg(path, canvas, quality=92):
    lq, cq = scaled(LUMA_Q, quality), scaled(CHROMA_Q, quality)
    dcl, dcc = huffman_codes(DC_LUMA), huffman_codes(DC_CHROMA)
    acl, acc = huffman_codes(AC_LUMA), huffman_codes(AC_CHROMA)
    planes = [[], [], []]
    for row in canvas.px:
        for r, g, b in row:
            planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128)
            planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
            planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)
    bw = BitWriter()
    prev = [0, 0, 0]
    w, h = canvas.w, canvas.h
    for by in range(0, h, 8):
        for bx in range(0, w, 8):
            for comp in range(3):
                block = []
                for y in range(8):
                    yy = min(h - 1, by + y)
                    for x in range(8):
                        block.append(planes[comp][yy * w + min(w - 1, bx + x)])
                coef = fdct(block)
                q = lq if comp == 0 else cq
                zz = [int(round(coef[ZIGZAG[i]] / q[ZIGZAG[i]])) for i in range(64)]
                dc_codes, ac_codes = (dcl, acl) if comp == 0 else (dcc, acc)
                diff = zz[0] - prev[comp]
                prev[comp] = zz[0]
                n, bits = magnitude(diff)
                bw.put(*dc_codes[n])
                if n:
                    bw.put(bits, n)
                run = 0
                for i in range(1, 64):
                    if zz[i] == 0:
                        run += 1
                        continue
                    while run > 15:
                        bw.put(*ac_codes[0xF0])
                        run -= 16
                    n, bits = magnitude(zz[i])
                    bw.put(*ac_codes[(run << 4) | n])
                    bw.put(bits, n)
                    run = 0
                if run:
                    bw.put(*ac_codes[0x00])
    bw.flush()

    def segment(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

    def dht(cls, ident, spec):
        return bytes([cls << 4 | ident]) + bytes(spec[0]) + bytes(spec[1])

    head = b"\xFF\xD8" + segment(0xE0, b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0")
    head += segment(0xDB, bytes([0]) + bytes(lq[ZIGZAG[i]] for i in range(64)) +
                    bytes([1]) + bytes(cq[ZIGZAG[i]] for i in range(64)))
    head += segment(0xC0, struct.pack(">BHHB", 8, h, w, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    head += segment(0xC4, dht(0, 0, DC_LUMA) + dht(1, 0, AC_LUMA) + dht(0, 1, DC_CHROMA) + dht(1, 1, AC_CHROMA))
    head += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    with open(path, "wb") as f:
        f.write(head + bytes(bw.out) + b"\xFF\xD9")


# ---- the pictures ------------------------------------------------------------------------------


def vertical_gradient(c, top, bottom):
    for y in range(c.h):
        c.px[y] = [mix(top, bottom, y / (c.h - 1))] * c.w


def top_band():
    c = Canvas(WIDTH, TOP_H, INK)
    vertical_gradient(c, WINE, DEEP)
    # The title strip (30 .. 60): lighter towards its middle.
    for y in range(30, 60):
        for x in range(WIDTH):
            t = 1.0 - abs(x - WIDTH / 2) / (WIDTH / 2)
            c.px[y][x] = mix(DEEP, mix(WINE, BRONZE, 0.25), t // 0.125 * 0.125)
    for y, col in ((28, GOLD), (29, BRONZE), (60, BRONZE), (61, GOLD)):
        c.hline(40, WIDTH - 40, y, col)
    # The double gold rule the page hangs from, and a diamond at both ends of the title strip.
    c.hline(0, WIDTH, TOP_H - 5, GOLD)
    c.hline(0, WIDTH, TOP_H - 3, BRONZE)
    c.hline(0, WIDTH, TOP_H - 2, GOLD)
    for cx in (24, WIDTH - 25):
        c.diamond(cx, 45, 9, GOLD, PALE)
        c.diamond(cx, 45, 4, WINE, GOLD)
    for x in range(60, WIDTH - 60, 40):
        c.diamond(x, 12, 3, BRONZE, GOLD)
    return c


def side(height, lower, right):
    c = Canvas(SIDE_W, height, INK)
    for y in range(height):
        for x in range(SIDE_W):
            t = x / (SIDE_W - 1)
            c.px[y][x] = mix(DEEP, WINE, 1 - t if right else t)
    rule = SIDE_W - 7 if not right else 6
    c.vline(rule, 0, height, GOLD)
    c.vline(rule + (1 if not right else -1), 0, height, BRONZE)
    for y in range(20, height - 10, 40):
        c.diamond(SIDE_W // 2 - (2 if not right else -2), y, 4, BRONZE, GOLD)
    if lower:
        # The corner the bottom band continues: a gold bracket at the foot.
        c.hline(0, SIDE_W, height - 4, GOLD)
        c.diamond(SIDE_W // 2, height - 18, 6, GOLD, PALE)
    return c


def bottom_band():
    c = Canvas(WIDTH, BOTTOM_H, INK)
    vertical_gradient(c, DEEP, WINE)
    c.hline(0, WIDTH, 1, GOLD)
    c.hline(0, WIDTH, 2, BRONZE)
    c.hline(0, WIDTH, 4, GOLD)
    for k, x in enumerate(range(WIDTH // 2 - 120, WIDTH // 2 + 121, 40)):
        c.diamond(x, 20, 7 if x == WIDTH // 2 else 4, GOLD if x == WIDTH // 2 else BRONZE, PALE)
    c.hline(0, WIDTH, BOTTOM_H - 3, BRONZE)
    return c


def title_piece(right):
    c = Canvas(TITLE_W, TITLE_H, INK)
    for y in range(TITLE_H):
        for x in range(TITLE_W):
            t = x / (TITLE_W - 1)
            c.px[y][x] = mix(WINE, DEEP, (1 - t if right else t) * 0.8 + y / TITLE_H * 0.2)
    cx = TITLE_W - 30 if not right else 29
    c.diamond(cx, 45, 16, GOLD, PALE)
    c.diamond(cx, 45, 8, WINE, GOLD)
    c.hline(0, TITLE_W, 28, GOLD)
    c.hline(0, TITLE_W, 61, GOLD)
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    write_gif(os.path.join(OUT, "d_top.gif"), top_band())
    write_gif(os.path.join(OUT, "d_cen.gif"), side(SIDE_TOP_H, False, False))
    write_gif(os.path.join(OUT, "d_endaa.gif"), side(SIDE_BOTTOM_H, True, False))
    write_gif(os.path.join(OUT, "d_cena.gif"), side(SIDE_TOP_H, False, True))
    write_gif(os.path.join(OUT, "d_cenaaa.gif"), side(SIDE_BOTTOM_H, True, True))
    write_gif(os.path.join(OUT, "d_enda.gif"), bottom_band())
    write_jpeg(os.path.join(OUT, "d_left.jpg"), title_piece(False))
    write_jpeg(os.path.join(OUT, "d_right.jpg"), title_piece(True))


if __name__ == "__main__":
    main()
