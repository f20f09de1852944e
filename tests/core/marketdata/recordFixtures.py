#!/usr/bin/env python3
"""Independent byte layouts of the market records (Python struct, little-endian, packed).

Prints the fixture bytes used by stkTypeTest.cpp. Each record is packed from the same field
values the test writes through the C++ fields; a field at a wrong offset or of a wrong type
gives other bytes.
"""
import struct


def f(i):  # distinct, exactly representable float values
    return 1.5 + i


def hexs(b):
    return "".join("%02x" % x for x in b)


fixtures = {}

# TstkDetailClientRec: date, time, closed, code, 7 quote fields, 10 bid, 10 ask, inner, outer.
fixtures["TstkDetailClientRec"] = struct.pack(
    "<IIB10s" + "f" * 27 + "ff", 20240105, 93015, 1, b"600000",
    *[f(i) for i in range(27)], 100.25, 200.75)

# TstkDetailRec: the same without date, time and flag.
fixtures["TstkDetailRec"] = struct.pack("<10s" + "f" * 27 + "ff", b"000001", *[f(i) for i in range(27)], 3.5, 4.5)

fixtures["TstkDataHeaderFull"] = struct.pack(
    "<IIIIBdIBII16sdId75s", 1, 3, 135 * 2, 149, 2, 45296.5, 2, 1, 20240105, 150000,
    bytes(range(16)), 45296.25, 0xDEADBEEF, 45297.75, b"\x00" * 74 + b"\x7f")

fixtures["TstkDayRec"] = struct.pack("<I6f", 20240105, 10.5, 11.25, 9.75, 10.0, 12345.0, 678900.0)
fixtures["TstkIlvoDataDay"] = struct.pack("<I4f", 20240105, 1.5, 2.5, 3.5, 4.5)
fixtures["TstkMinuteDetail"] = struct.pack("<H6f", 931, 10.5, 11.0, 10.25, 10.75, 300.0, 3225.0)
fixtures["TstkIlvoRealtime"] = struct.pack("<II10s4f", 20240105, 142959, b"300750", 1.5, 2.5, 3.5, 4.5)
fixtures["TstkIlvoDataMinuteDetail"] = struct.pack("<H5f", 1500, 1.5, 2.5, 3.5, 4.5, 5.5)
fixtures["TstkPlateDetail"] = struct.pack("<6s7f", b"880001", *[f(i) for i in range(7)])
fixtures["TstkCQRec"] = struct.pack("<I5f", 20230612, 0.5, 0.25, 0.125, 0.3, 8.5)
fixtures["TstkCQRec2"] = struct.pack("<6sB5f", b"600519", 1, 0.5, 0.25, 0.125, 0.3, 8.5)
fixtures["TstkScore"] = struct.pack("<10sBfHfH", b"000002", 2, 87.5, 3, 80.25, 2)
fixtures["TstkStockInfo"] = struct.pack("<10s3I7f", b"600036", 20231231, 20240110, 20020409, *[f(i) for i in range(7)])
fixtures["TstkUpdateInfo"] = struct.pack("<didid?Hi", 45296.5, 5000, 45296.25, 675000, 45295.0, True, 254, 1700000)
fixtures["TstkDragData"] = struct.pack("<B4i2i2f", 1, 10, 20, 30, -5, 640, 480, 12.5, 8.25)
fixtures["TstkChannelRec"] = struct.pack("<3IH2fIH2f", 20230101, 20231231, 20230301, 55, 10.5, 12.5, 20230601, 40, 9.5, 8.5)
fixtures["TstkBuySellPointRec2"] = struct.pack("<6sBB", b"002594", 2, 7)
fixtures["TstkPERec"] = struct.pack("<I3f", 20240105, 1.25, 1.5, 1.75)
fixtures["TstkMActRec"] = struct.pack("<I7f", 20240105, *[f(i) for i in range(7)])
fixtures["TstkScoreDayRec"] = struct.pack("<IfH", 20240105, 66.5, 9)
fixtures["TstkExtMinute"] = struct.pack("<d26f", 45296.5, *[f(i) for i in range(26)])
fixtures["TstkRealtimeRec"] = struct.pack("<H3f", 1130, 10.5, 200.0, 2100.0)

# Big records: only the pieces the test writes (the rest stays zero).
minute = bytearray(6692)
struct.pack_into("<10s", minute, 0, b"600000")
struct.pack_into("<H6f", minute, 10 + 134 * 26, 1130, 1.5, 2.5, 0.5, 2.0, 10.0, 20.0)
struct.pack_into("<H6f", minute, 10 + 256 * 26, 1500, 3.5, 4.5, 2.5, 4.0, 30.0, 40.0)
fixtures["TstkMinuteDatas"] = bytes(minute)

ilvo = bytearray(5680)
struct.pack_into("<10s4f", ilvo, 0, b"000001", 1.5, 2.5, 3.5, 4.5)
struct.pack_into("<H5f", ilvo, 26 + 254 * 22, 1500, 5.5, 6.5, 7.5, 8.5, 9.5)
fixtures["TstkIlvoDataMinuteDatas"] = bytes(ilvo)

plate = bytearray(3510)
struct.pack_into("<6si", plate, 0, b"880001", 2)
struct.pack_into("<B6s", plate, 10 + 0 * 7, 1, b"600000")
struct.pack_into("<B6s", plate, 10 + 499 * 7, 2, b"000001")
fixtures["TstkPlateStock"] = bytes(plate)

cq = bytearray(1355)
struct.pack_into("<IB", cq, 0, 20230612, 1)
struct.pack_into("<6sB5f", cq, 5 + 49 * 27, b"600519", 1, 0.5, 0.25, 0.125, 0.3, 8.5)
fixtures["TstkCQRec2_Data"] = bytes(cq)

bsp = bytearray(8197)
struct.pack_into("<IB", bsp, 0, 20240105, 2)
struct.pack_into("<6sBB", bsp, 5 + 1023 * 8, b"300750", 2, 4)
fixtures["TstkBuySellPointRec2_Data"] = bytes(bsp)

if __name__ == "__main__":
    for name, data in fixtures.items():
        if len(data) > 200:
            # Big records: size, then the non-zero runs as (offset, hex).
            runs, i = [], 0
            while i < len(data):
                if data[i]:
                    j = i
                    while j < len(data) and any(data[j:j + 8]):
                        j += 1
                    runs.append((i, hexs(data[i:j])))
                    i = j
                else:
                    i += 1
            print(name, len(data), runs)
        else:
            print(name, len(data), hexs(data))
