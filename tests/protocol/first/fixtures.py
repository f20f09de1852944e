#!/usr/bin/env python3
"""Expected bytes of the first-generation packets and the code-table file, computed with
struct and Python's GBK codec, independently of the C++ builders. Prints the C++ arrays that
FirstGenFixtures.h holds; run it again after changing a case."""
import struct


def header(body_len):
    return struct.pack('<I8sB', 0xFDFDFDFD, b'%.8x' % body_len, 0)


def login(user, pswd, version):
    body = b'\x0a'
    for f in (user, pswd, version):
        b = f.encode('gbk')
        body += struct.pack('<H', len(b)) + b
    return header(len(body)) + body


def data_request(sql, serial, reserved):
    t = sql.encode('gbk')
    body = struct.pack('<BBBBH', 11, 11, serial & 0xFF, reserved & 0xFF, len(t) + 1) + t
    return header(len(body)) + body


def field(text, width):
    b = text.encode('gbk')
    if len(b) < width:
        return b + b'\0' * (width - len(b))
    keep = 0
    while keep < width:
        n = 2 if 0x81 <= b[keep] <= 0xFE else 1
        if keep + n > width:
            break
        keep += n
    return b[:keep] + b'\0' * (width - keep)


def code_table(rows):
    recs = b''.join(struct.pack('<6s8s8s', field(c, 6), field(n, 8), field(s, 8)) for c, n, s in rows)
    return struct.pack('<I', len(recs)) + recs


def arr(name, data):
    body = ', '.join('0x%02x' % b for b in data)
    return 'inline const std::vector<uint8_t> %s = {%s};' % (name, body)


CODE_ROWS = [('600000', '浦发银行', 'PFYH'), ('600004', 'A上海浦东', 'SHPD'), (' 600005 ', '武钢股份', 'WGGF')]

print(arr('kHeader0x1234', header(0x1234)))
print(arr('kHeartBeat', header(4) + bytes([12, 12, 0, 0])))
print(arr('kLoginZhang', login('张三', 'pw', '1.0.3')))
print(arr('kLoginEmpty', login('', '', '')))
print(arr('kDataRequestSH', data_request('sp_jmw_获取股票代码表_SH', 0, 2)))
print(arr('kDataRequestWrapped', data_request('sp_JMW_今日头条 12,16', 300, 258)))
print(arr('kCodeTable3', code_table([(c.strip(), n, s) for c, n, s in CODE_ROWS])))
