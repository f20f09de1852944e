#!/usr/bin/env python3
"""Writes the seed corpora of the Brasko fuzz targets (run from tests/fuzz/)."""
import os
import struct

F = '\u0413'
R = '\u0395'


def write(target, name, data):
    d = os.path.join('corpus', target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)


def gbk(s):
    return s.encode('gbk')


def header(n):
    return struct.pack('<I8sB', 0xFDFDFDFD, b'%.8x' % n, 0)


def packet(tag1, tag2, rest):
    return header(len(rest) + 2) + bytes([tag1, tag2]) + rest


rows = '600000' + F + '浦发银行' + F + 'PFYH' + F + R + '000001' + F + ' 平安 ' + F + '1.5' + F + '2011-05-03 10:00' + F + R
write('fuzz_reply_text', 'rows', b'\x02' + gbk(rows))
write('fuzz_reply_text', 'grave', b'\x01' + gbk('1`头条`True`' + R + '2`次条`0`' + R))
write('fuzz_reply_text', 'malformed', b'\x00' + gbk('a' + F + R + 'b' + R + 'c' + F + R + 'tail'))
write('fuzz_reply_text', 'split_marks', b'\x00' + bytes.fromhex('b0a7a4a2a7a4b0a6a5a1a7a4a6a5'))
# Fields each conversion takes: numbers, Booleans, dates and times; and the same text as UTF-8.
values = ('-12' + F + ' 3.5e2 ' + F + 'TRUE' + F + 'false' + F + '0' + F + '2024-1-5' + F + '9:30:01.250' + F +
          '2024-12-31 23:59:59' + F + R + 'x' + F + '2147483648' + F + '1,5' + F + 'nan' + F + R)
write('fuzz_reply_text', 'values', b'\x00' + gbk(values))
write('fuzz_reply_text', 'utf8', b'\x04' + values.encode('utf-8') + '浦发银行'.encode('utf-8') + b'\xf0\x9f\x98\x80\xc3')

data = packet(11, 12, bytes([1, 7, 0, 0]) + gbk(rows))
login_ok = packet(0, 0, struct.pack('<H', 5))
refused = packet(1, 1, bytes([2]))
heartbeat = header(4) + bytes([12, 12, 0, 0])
write('fuzz_firstgen_packet', 'stream', b'\x05\x0d\x01\x00' + heartbeat + data + login_ok + refused)
write('fuzz_firstgen_packet', 'codetable', b'\x40\x40\x40\x40' + packet(11, 12, bytes([0, 2, 0, 0]) + gbk(rows)))
write('fuzz_firstgen_packet', 'short', b'\x01\x01\x01\x01' + header(1) + b'\x0b')
