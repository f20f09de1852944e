#!/usr/bin/env python3
"""Writes the seed corpora of the wire fuzz targets (run from tests/fuzz/)."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from wireFrames import frame, ils, wls, wrapper  # noqa: E402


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
# A wrapper that says it inflates to one byte more than a reply to a terminal may take.
over = bytearray(wrapper(reply))
struct.pack_into("<I", over, 15, 28000063)
write("fuzz_wire_package", "wrapper_over_cap", bytes(over))
write("fuzz_wire_reassembler", "over_cap", b"\x03" + login + bytes(over) + b"\xf0\xf0" + struct.pack("<I", 28000063))


# Reply bodies, each behind the byte that picks its reader in fuzzReplies.cpp.
def g(s):
    return s.encode("gbk")


def fx(s, n):
    b = g(s) if isinstance(s, str) else s
    return (b + b"\0" * n)[:n]


def detail(code, base):  # TstkDetailRec 126
    return fx(code, 10) + struct.pack('<29f', *[base + i*0.5 for i in range(29)])
def codename(c, n, s): return fx(c, 6) + fx(n, 8) + fx(s, 8)
def dayrec(d, base): return struct.pack('<I6f', d, base, base+1, base-1, base+0.5, 1000.0, 20000.0)
md5 = b'0d0e2c89da35ec2581d004675eae1255\0'
B = {}
B['CodeName'] = struct.pack('<BIIH', 1, 20240105, 150000, 2) + codename('600000', '浦发银行', 'PFYH') + codename('600036', '招商银行', 'ZSYH')
B['FullHQ'] = struct.pack('<BBIIH', 2, 1, 20240105, 150003, 1) + detail('000001', 10.5)
B['DayData'] = struct.pack('<B', 1) + fx('600000', 10) + struct.pack('<I6fii', 20240105, 7.1, 7.3, 7.0, 7.2, 3000.0, 21000.0, 100, 2) + dayrec(20240103, 7.0) + dayrec(20240104, 7.1)
item = lambda hm, p: struct.pack('<H3f', hm, p, 500.0, p*500)
B['DayDetail'] = struct.pack('<BB', 1, 0) + fx('600000', 10) + struct.pack('<4fH', 7.1, 7.3, 7.0, 7.05, 2) + item(931, 7.12) + item(932, 7.15)
B['DayDetail2'] = struct.pack('<BB', 2, 1) + fx('399001', 10) + struct.pack('<4fH', 9.1, 9.3, 9.0, 9.05, 1) + item(931, 9.2)
B['IlvoRealtime'] = struct.pack('<BII', 2, 20240105, 100500) + fx('000001', 10) + struct.pack('<4f', 1e6, 2e6, 3e6, 4e6)
ilvo = lambda c, v: fx(c, 10) + struct.pack('<4f', v, v+1, v+2, v+3)
B['IlvoDetaill_Full'] = struct.pack('<BiII', 1, 2, 20240105, 101000) + ilvo('600000', 10.0) + ilvo('600036', 20.0)
B['PlateCodeName'] = struct.pack('<IIH', 20240105, 90000, 1) + codename('880001', '银行', 'YH')
B['PlateStockDetail'] = struct.pack('<II', 20240105, 90000) + fx('880001', 6) + struct.pack('<H', 2) + b'\x01' + fx('600000', 6) + b'\x02' + fx('000001', 6)
B['BSPoint'] = b'\x01' + fx('600000', 6) + struct.pack('<iiI', 5, 2, 20240104) + struct.pack('<IB', 20240102, 1) + struct.pack('<IB', 20240103, 2)
B['ScoreDayData'] = b'\x02' + fx('000001', 6) + struct.pack('<Iii', 20240104, 3, 2) + struct.pack('<IfH', 20240102, 75.5, 3) + struct.pack('<IfH', 20240103, 80.0, 4)
cq = lambda c, m, d: fx(c, 6) + struct.pack('<B5f', m, d, 0.1, 0.2, 0.0, 0.0)
B['CQ'] = struct.pack('<IiB', 20240105, 41, 2) + cq('600000', 1, 0.5) + cq('000001', 2, 0.25)
B['Drune_HQ'] = struct.pack('<IIIIH', 20240105, 150000, 20240105, 150003, 2) + b'\x01' + detail('600000', 7.0) + b'\x02' + detail('000001', 10.0)
B['Drune'] = struct.pack('<ii', 0, 2) + b'\x01' + fx('600000', 6) + b'\x02' + fx('000001', 6)
B['SQL'] = struct.pack('<ii', 4, 9) + md5 + ils('行情ГΕ'.encode('gbk'))
B['SQL2'] = struct.pack('<ii', 4, 9) + md5 + struct.pack('<II', 20240105, 93000) + ils('甲Г乙ГΕ'.encode('gbk'))
B['SQLCacheTime'] = md5 + struct.pack('<d', 45296.25)
minute = lambda hm, v: struct.pack('<H6f', hm, v, v, v, v, 100.0, 1000.0)
B['MinuteData'] = b'\x01' + fx('600000', 10) + struct.pack('<i', 2) + minute(931, 7.0) + minute(932, 7.1)
B['IlvoDayData'] = b'\x02' + fx('000001', 10) + struct.pack('<I4f', 20240105, 1, 2, 3, 4) + struct.pack('<ii', 7, 1) + struct.pack('<I4f', 20240104, 5, 6, 7, 8)
plate = lambda c, v: fx(c, 6) + struct.pack('<7f', *[v + i for i in range(7)])
B['PlateSingleHQ'] = struct.pack('<IIH', 20240105, 93000, 2) + plate('880001', 1.0) + plate('880002', 2.0)
B['PlateIlvoSingleHQ'] = struct.pack('<IIH', 20240105, 93000, 1) + fx('880001', 6) + struct.pack('<2f', 5.0, 6.0)
members = b'\x01' + fx('600000', 6) + b'\x02' + fx('000001', 6)
B['PlateStock'] = struct.pack('<IIH', 20240105, 93000, 1) + fx('880001', 6) + struct.pack('<i', 2) + members + b'\0' * (7 * 498)
B['Score'] = fx('600000', 10) + struct.pack('<BfHfHH', 1, 88.5, 12, 80.0, 11, 300)
score = lambda c, m, s: fx(c, 10) + struct.pack('<BfHfH', m, s, 1, s - 1, 2)
B['UpdateScore'] = struct.pack('<HII', 2, 20240105, 93000) + score('600000', 1, 70.0) + score('000001', 2, 60.0)
mact = lambda d: struct.pack('<I7f', d, 1, 2, 3, 4, 5, 6, 7)
B['MActDay'] = b'\x01' + fx('600000', 6) + struct.pack('<iiI', 0, 2, 99) + mact(20240104) + mact(20240105)
B['PEDay'] = b'\x02' + fx('000001', 6) + struct.pack('<iiI', 4, 1, 98) + mact(20240105)
B['MActRealtime'] = b'\x01' + fx('600000', 6) + mact(20240105)
B['LoginNew'] = struct.pack('<H', 2) + fx('Drune', 20) + struct.pack('<I', 20241231) + fx('Vosk', 20) + struct.pack('<I', 20250630) + wls(b'u1') + wls(b'pw') + wls(b'1.0') + struct.pack('<IHd', 7, 5, 45296.5)
B['Login'] = wls(b'u1') + wls(b'pw') + wls(b'1.0') + struct.pack('<IHd', 7, 5, 45296.5) + ils('欢迎'.encode('gbk'))

# In the order of replywalk::kWalkers (tests/core/network/wire/replyWalkers.h).
READERS = ["CodeName", "FullHQ", "DayData", "DayDetail", "DayDetail2", "IlvoRealtime", "IlvoDetaill_Full",
           "PlateCodeName", "PlateStockDetail", "BSPoint", "ScoreDayData", "CQ", "Drune_HQ", "Drune", "SQL", "SQL2",
           "SQLCacheTime", "MinuteData", "IlvoDayData", "PlateSingleHQ", "PlateIlvoSingleHQ", "PlateStock", "Score",
           "UpdateScore", "MActDay", "PEDay", "MActRealtime", "LoginNew", "Login"]
for index, name in enumerate(READERS):
    write("fuzz_wire_replies", name, bytes([index]) + B[name])
