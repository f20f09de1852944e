/*
 * Checks the buffer writers and readers against fixed bytes. A writer takes a position and returns
 * the one behind its field; a reader gets the buffer size too and moves the position, passed by
 * reference, by itself. Calls are therefore chained in field order, and one wrong width shifts
 * every field after it. kAllFields joins both halves: the writers have to produce it and the
 * readers have to consume it to its last byte. The other tests cover string lengths, text
 * conversion and the EWireError that refuses bad sizes and positions.
 */
#include "MemRW.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One field of every kind, in a row; bytes from Python struct.pack('<BcHHiIqdf', ...) and friends.
const Bytes kAllFields = {0x12, 0x41, 0x56, 0x34, 0x2D, 0x4E, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE, 0xAD, 0xDE,
                          0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0xF8, 0x3F, 0x00, 0x00, 0x80, 0xBE, 0x01, 0x02, 0x03, 0x61, 0x62, 0x00, 0x04, 0x00,
                          0x61, 0x62, 0x63, 0x00, 0x03, 0x00, 0x00, 0x00, 0x78, 0x79, 0x00};

// The numbers take 1+1+2+2+4+4+8+8+4 = 34 bytes. Three raw bytes, three for "ab" with its zero
// byte, 2+4 for "abc" and 4+3 for "xy" bring the end position to 53.
TEST(MemRW, WritersLayFieldsLittleEndianBackToBack) {
    // Four spare bytes of 0xCC lie behind the fields, so a writer that runs too far changes a
    // known value inside the vector.
    Bytes buf(kAllFields.size() + 4, 0xCC);
    void* b = buf.data();
    int32_t pos = 0;
    pos = WriteByteToBuffer(b, uint8_t{0x12}, pos);
    pos = WriteByteToBuffer(b, 'A', pos);
    pos = WriteWordToBuffer(b, uint16_t{0x3456}, pos);
    pos = WriteWordToBuffer(b, u'中', pos);
    pos = WriteIntegerToBuffer(b, -2, pos);
    pos = WriteLongWordToBuffer(b, 0xDEADBEEFu, pos);
    pos = WriteInt64ToBuffer(b, -3, pos);
    pos = WriteDoubleToBuffer(b, 1.5, pos);
    pos = WriteSingleToBuffer(b, -0.25f, pos);
    const uint8_t raw[] = {1, 2, 3};
    pos = WriteBuffToBuff(b, raw, 3, pos);
    pos = WriteAnsiStringToBuff(b, "ab", pos);
    pos = WriteWordLengthAnsiStringToBuffer(b, std::string_view("abc"), pos);
    pos = WriteIntegerLenghtWordAnsiStringToBuffer(b, std::string_view("xy"), pos);

    // Fatal on purpose: the next checks use pos as an iterator offset and an index, which a wrong
    // value could carry outside buf.
    ASSERT_EQ(pos, static_cast<int32_t>(kAllFields.size()));
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + pos), kAllFields);
    EXPECT_EQ(buf[pos], 0xCC) << "a writer touched a byte behind its field";
}

TEST(MemRW, ReadersGiveBackWhatTheWritersLaid) {
    const void* b = kAllFields.data();
    const auto n = static_cast<uint32_t>(kAllFields.size());
    int32_t pos = 0;
    EXPECT_EQ(ReadByteFromBuffer(b, n, pos), 0x12);
    EXPECT_EQ(ReadByteFromBuffer(b, n, pos), 'A');
    EXPECT_EQ(ReadWordFromBuffer(b, n, pos), 0x3456);
    EXPECT_EQ(ReadWordFromBuffer(b, n, pos), 0x4E2D);
    EXPECT_EQ(ReadIntegerFromBuffer(b, n, pos), -2);
    EXPECT_EQ(ReadLongwordFromBuffer(b, n, pos), 0xDEADBEEFu);
    EXPECT_EQ(ReadInt64FromBuffer(b, n, pos), -3);
    EXPECT_EQ(ReadDoubleFromBuffer(b, n, pos), 1.5);
    EXPECT_EQ(ReadSingleFromBuffer(b, n, pos), -0.25f);
    // The result points at the raw bytes, and the position has already moved from 34 to 37 when
    // the call returns.
    const uint8_t* raw = ReadBuffFromBuffer(b, n, pos, 3);
    EXPECT_EQ(raw[0] + raw[1] + raw[2], 6);
    pos += 3;  // the plain zero-terminated "ab" has no reader of its own
    EXPECT_EQ(ReadWordLengthAnsiStringFromBuffer(b, n, pos), "abc");
    EXPECT_EQ(ReadIntegerLengthAnsiStringFromBuffer(b, n, pos), "xy");
    EXPECT_EQ(pos, static_cast<int32_t>(n));
}

// Each pair writes the same value at the same position, into a and into b. Byte 0 is skipped, so
// the final comparison also shows that neither overload touched it.
TEST(MemRW, CharacterOverloadsWriteLikeTheirNumericTwins) {
    uint8_t a[4] = {}, b[4] = {};
    EXPECT_EQ(WriteByteToBuffer(a, 'z', 1), 2);
    EXPECT_EQ(WriteByteToBuffer(b, uint8_t{'z'}, 1), 2);
    EXPECT_EQ(WriteWordToBuffer(a, u'\x7A7B', 2), 4);
    EXPECT_EQ(WriteWordToBuffer(b, uint16_t{0x7A7B}, 2), 4);
    EXPECT_EQ(0, std::memcmp(a, b, 4));
}

TEST(MemRW, LengthStringsCountTheirZeroByte) {
    uint8_t buf[8] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
    // Empty text still takes three bytes: a length word of 1, which counts the zero byte, and the
    // zero byte itself.
    EXPECT_EQ(WriteWordLengthAnsiStringToBuffer(buf, std::string_view(""), 0), 3);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(buf[2], 0);
    EXPECT_EQ(buf[3], 0xCC);

    const uint8_t abc[] = {4, 0, 'a', 'b', 'c', 0};
    int32_t pos = 0;
    EXPECT_EQ(ReadWordLengthAnsiStringFromBuffer(abc, sizeof abc, pos), "abc");
    EXPECT_EQ(pos, 6);

    // The text stops at its first zero byte; the position still moves past all L bytes.
    const uint8_t early[] = {5, 0, 'a', 0, 'b', 'c', 0, 0x77};
    // L is 5 here, so the position ends at 2 + 5 = 7, just before the 0x77.
    pos = 0;
    EXPECT_EQ(ReadWordLengthAnsiStringFromBuffer(early, sizeof early, pos), "a");
    EXPECT_EQ(pos, 7);
    // Nor does a missing zero byte let it read beyond L.
    const uint8_t noNul[] = {3, 0, 'q', 'r', 's', 't'};
    pos = 0;
    EXPECT_EQ(ReadWordLengthAnsiStringFromBuffer(noNul, sizeof noNul, pos), "qrs");
    EXPECT_EQ(pos, 5);
}

TEST(MemRW, Utf16TextIsWrittenInTheCodePage) {
    uint8_t buf[16] = {};
    // Each of the two characters becomes two bytes, so the length is 4 + 1 = 5 and the field ends
    // at 2 + 5 = 7. The length counts converted bytes, not UTF-16 units.
    EXPECT_EQ(WriteWordLengthAnsiStringToBuffer(buf, std::u16string_view(u"中文"), 0), 7);
    const uint8_t expect[] = {5, 0, 0xD6, 0xD0, 0xCE, 0xC4, 0};
    EXPECT_EQ(0, std::memcmp(buf, expect, sizeof expect));
    EXPECT_EQ(WriteIntegerLenghtWordAnsiStringToBuffer(buf, std::u16string_view(u"中"), 0), 4 + 2 + 1);
    EXPECT_EQ(buf[0], 3);
    EXPECT_EQ(buf[4], 0xD6);
}

TEST(MemRW, WordLengthStringRefusesTextItsLengthCannotHold) {
    std::vector<uint8_t> buf(70000);
    // The zero byte is counted in the 16-bit length: 0xFFFE characters give 0xFFFF, the largest
    // value that fits, and one more character would need 0x10000.
    std::string fits(0xFFFE, 'x'), tooLong(0xFFFF, 'x');
    EXPECT_EQ(WriteWordLengthAnsiStringToBuffer(buf.data(), std::string_view(fits), 0), 2 + 0xFFFF);
    EXPECT_EQ(buf[0], 0xFF);
    EXPECT_EQ(buf[1], 0xFF);
    EXPECT_THROW(WriteWordLengthAnsiStringToBuffer(buf.data(), std::string_view(tooLong), 0), EWireError);
}

// Every reader, pointed at a field that ends one byte past the data, refuses it.
TEST(MemRW, ReadersRefuseFieldsPastTheEnd) {
    const uint8_t data[16] = {3, 0, 'a', 'b', 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        // Wrapping each call in a lambda drops its result, so readers with different return types
        // and an extra length argument share one table.
        std::function<void(uint32_t size, int32_t& pos)> read;
        int32_t pos;
        // Start position plus field width, for example 5 + 8 = 13 for the double. The word string
        // starts at 0 and takes 2 + 3 = 5.
        uint32_t exactSize;  // the field just fits in this many bytes
    };
    const Case cases[] = {
        {"byte", [&](uint32_t n, int32_t& p) { ReadByteFromBuffer(data, n, p); }, 3, 4},
        {"word", [&](uint32_t n, int32_t& p) { ReadWordFromBuffer(data, n, p); }, 3, 5},
        {"longword", [&](uint32_t n, int32_t& p) { ReadLongwordFromBuffer(data, n, p); }, 2, 6},
        {"integer", [&](uint32_t n, int32_t& p) { ReadIntegerFromBuffer(data, n, p); }, 1, 5},
        {"int64", [&](uint32_t n, int32_t& p) { ReadInt64FromBuffer(data, n, p); }, 0, 8},
        {"single", [&](uint32_t n, int32_t& p) { ReadSingleFromBuffer(data, n, p); }, 4, 8},
        {"double", [&](uint32_t n, int32_t& p) { ReadDoubleFromBuffer(data, n, p); }, 5, 13},
        {"word string", [&](uint32_t n, int32_t& p) { ReadWordLengthAnsiStringFromBuffer(data, n, p); }, 0,
         5},
        {"buff", [&](uint32_t n, int32_t& p) { ReadBuffFromBuffer(data, n, p, 7); }, 2, 9},
    };
    for (const auto& c : cases) {
        int32_t pos = c.pos;
        EXPECT_NO_THROW(c.read(c.exactSize, pos)) << c.name;
        // The accepted read has moved pos, so it is put back before the same field is tried with
        // one byte less.
        pos = c.pos;
        EXPECT_THROW(c.read(c.exactSize - 1, pos), EWireError) << c.name;
        // This matters most for the word string: with 4 bytes its length word is readable and only
        // the text is short, yet the position may not stay behind the length.
        EXPECT_EQ(pos, c.pos) << c.name << ": a refused read moved the position";
        pos = -1;
        // The full size is passed so that the negative position is the only reason left to refuse.
        EXPECT_THROW(c.read(sizeof data, pos), EWireError) << c.name << " at a negative position";
    }
}

TEST(MemRW, IntegerLengthStringRefusesNegativeAndOverlongLengths) {
    const uint8_t negative[] = {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0};
    int32_t pos = 0;
    EXPECT_THROW(ReadIntegerLengthAnsiStringFromBuffer(negative, sizeof negative, pos), EWireError);
    // The length is 0x7FFFFFFF. Adding it to position 4 would overflow an int32_t, so a check
    // built on that sum could not be relied on to refuse it.
    const uint8_t overlong[] = {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0};
    pos = 0;
    EXPECT_THROW(ReadIntegerLengthAnsiStringFromBuffer(overlong, sizeof overlong, pos), EWireError);
    const uint8_t exact[] = {2, 0, 0, 0, 'a', 0};
    pos = 0;
    EXPECT_EQ(ReadIntegerLengthAnsiStringFromBuffer(exact, sizeof exact, pos), "a");
    EXPECT_EQ(pos, 6);
}

}  // namespace
