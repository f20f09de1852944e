/*
 * Builds and reads first-generation packets by byte offset. A request builder first works out the
 * size and refuses what does not fit, then writes the header and appends the fields, each write
 * yielding the position of the next. On the receiving side ReadPacketLength_V1 tells from the
 * header how long the packet is, and ReadAckPacket picks the fields to read by the kind
 * GetAckPacketType finds. The small field readers and writers at the end advance a position the
 * caller keeps.
 */
#include "JMWProtocol_V1_Packets.h"

#include <cstdio>
#include <cstring>

#include "JMWProtocol_V1_Text.h"
#include "stkType.h"

// ---- builders ----------------------------------------------------------------------------------

uint32_t BuildPacketHeader(uint8_t* Buff, uint32_t DataLen) {
    int32_t pos = WriteLongWordToBuffer(Buff, C_TW_MAGIC, 0);
    // Eight digits and the terminator snprintf adds; a 32-bit value never needs more. A body of 20
    // bytes is written as "00000014".
    char digits[9];
    std::snprintf(digits, sizeof digits, "%.8x", DataLen);
    pos = WriteBuffToBuff(Buff, digits, 8, pos);
    WriteByteToBuffer(Buff, uint8_t{0}, pos);
    return DataLen + C_TW_HEADER_SIZE;
}

uint32_t PacketHeartBeatData(uint8_t* Buff) {
    // The length in the header counts only what follows it: 17 - 13 = 4, the two tags and the two
    // zero bytes. Room for all 17 bytes is the caller's duty, as no size is passed in.
    BuildPacketHeader(Buff, C_TW_HEARTBEAT_SIZE - C_TW_HEADER_SIZE);
    Buff[13] = 12;
    Buff[14] = 12;
    // The last two bytes carry nothing; they are zeroed rather than sent with whatever the
    // shared work buffer held before (the login packet, with the user's credentials).
    Buff[15] = 0;
    Buff[16] = 0;
    return C_TW_HEARTBEAT_SIZE;
}

uint32_t PacketReqLogin(uint8_t* Buff, uint32_t Len, std::string_view UserID, std::string_view Password,
                        std::string_view Version) {
    const std::string_view fields[] = {UserID, Password, Version};
    // Starts at 1 for the tag byte. Texts of 2, 3 and 1 bytes make 1 + 4 + 5 + 3 = 13, so the
    // packet takes 26 bytes.
    uint64_t body = 1;
    for (std::string_view f : fields) {
        if (f.size() > 0xFFFF) return 0;
        body += 2 + f.size();
    }
    // The last check comes before the first write, so a refused login leaves Buff untouched.
    if (!Buff || C_TW_HEADER_SIZE + body > Len) return 0;
    BuildPacketHeader(Buff, static_cast<uint32_t>(body));
    int32_t pos = WriteByteToBuffer(Buff, uint8_t{10}, C_TW_HEADER_SIZE);
    for (std::string_view f : fields) {
        pos = WriteWordToBuffer(Buff, static_cast<uint16_t>(f.size()), pos);
        pos = WriteBuffToBuff(Buff, f.data(), static_cast<uint32_t>(f.size()), pos);
    }
    return static_cast<uint32_t>(pos);
}

uint32_t PacketReqGetMidasData(uint8_t* Buff, uint32_t Len, std::string_view SQL, int Serial, int Reserved) {
    // m_size holds the text length + 1 in a Word.
    if (SQL.size() >= 0xFFFF) return 0;
    // For a text of 10 bytes the packet is 29 bytes, the header announces a body of 16 and the
    // Word holds 11; no byte is written for the extra one.
    const uint64_t total = uint64_t{C_TW_TEXT_OFFSET} + SQL.size();
    if (!Buff || total > Len) return 0;
    BuildPacketHeader(Buff, static_cast<uint32_t>(total - C_TW_HEADER_SIZE));
    int32_t pos = WriteByteToBuffer(Buff, uint8_t{11}, C_TW_HEADER_SIZE);
    pos = WriteByteToBuffer(Buff, uint8_t{11}, pos);
    // The casts keep the low byte only: Serial 258 goes out as 2, and that is the number a reply
    // can be matched by.
    pos = WriteByteToBuffer(Buff, static_cast<uint8_t>(Serial), pos);
    pos = WriteByteToBuffer(Buff, static_cast<uint8_t>(Reserved), pos);
    pos = WriteWordToBuffer(Buff, static_cast<uint16_t>(SQL.size() + 1), pos);
    pos = WriteBuffToBuff(Buff, SQL.data(), static_cast<uint32_t>(SQL.size()), pos);
    return static_cast<uint32_t>(pos);
}

// ---- readers -----------------------------------------------------------------------------------

uint32_t ReadPacketLength_V1(const uint8_t* P, uint32_t Avail) noexcept {
    if (!P || Avail < C_TW_HEADER_SIZE) return 0;
    uint32_t magic;
    std::memcpy(&magic, P, 4);
    if (magic != C_TW_MAGIC) return 0;
    uint64_t length = 0;
    int digits = 0;
    for (int i = 0; i < 8; ++i) {
        const uint8_t c = P[4 + i];
        // A zero ends the number early, so "14" followed by a zero is 0x14 = 20 and the packet
        // length 33.
        if (c == 0) break;
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return 0;
        // Eight hexadecimal digits fit 64 bits with room to spare, so neither this step nor adding
        // the header can wrap.
        length = length * 16 + static_cast<uint64_t>(v);
        ++digits;
    }
    if (digits == 0) return 0;
    length += C_TW_HEADER_SIZE;
    // The largest body accepted is 0xFFFFFFF2, which makes exactly 0xFFFFFFFF with the header; one
    // more is refused.
    return length > UINT32_MAX ? 0 : static_cast<uint32_t>(length);
}

int GetAckPacketType(const uint8_t* Buff, uint32_t Len) noexcept {
    // The header's 13 bytes and both tags must be there before offsets 13 and 14 are read.
    if (!Buff || Len < 15) return C_TW_ACK_OTHER;
    const uint8_t t1 = Buff[13], t2 = Buff[14];
    if (t1 == 0 && t2 == 0) return C_TW_ACK_LOGIN_OK;
    if (t1 == 1 && t2 == 1) return C_TW_ACK_LOGIN_FAIL;
    if (t1 == 11 && t2 == 12) return C_TW_ACK_DATA;
    if (t1 == 12 && t2 == 12) return C_TW_ACK_HEARTBEAT;
    if (t1 == 12 && t2 == 13) return C_TW_ACK_23001;
    return C_TW_ACK_OTHER;
}

TW_Reply ReadAckPacket(const uint8_t* Buff, uint32_t Len) {
    TW_Reply r;
    r.Kind = GetAckPacketType(Buff, Len);
    // First byte behind the tags, where the fields of each kind begin.
    int32_t pos = 15;
    switch (r.Kind) {
        case C_TW_ACK_DATA:
            r.Serial = ReadNetByte(Buff, Len, pos);
            r.Reserved = ReadNetByte(Buff, Len, pos);
            if (Len < C_TW_TEXT_OFFSET) throw EWireError("data reply shorter than its 19-byte head");
            // Points into Buff without copying, so the reply is usable only while the buffer lives
            // unchanged. The Word at offset 17 is passed over; the text length comes from the
            // packet length.
            r.Text = Buff + C_TW_TEXT_OFFSET;
            r.TextLen = Len - C_TW_TEXT_OFFSET;
            break;
        case C_TW_ACK_LOGIN_OK:
            r.UserLevel = ReadNetWord(Buff, Len, pos);
            break;
        case C_TW_ACK_LOGIN_FAIL:
            r.Reason = ReadNetByte(Buff, Len, pos);
            break;
        default:
            break;
    }
    return r;
}

uint8_t ReadNetByte(const void* Buff, uint32_t Size, int32_t& Pos) {
    return ReadByteFromBuffer(Buff, Size, Pos);
}
uint16_t ReadNetWord(const void* Buff, uint32_t Size, int32_t& Pos) {
    return ReadWordFromBuffer(Buff, Size, Pos);
}
int32_t ReadNetInteger(const void* Buff, uint32_t Size, int32_t& Pos) {
    return ReadIntegerFromBuffer(Buff, Size, Pos);
}
float ReadNetSingle(const void* Buff, uint32_t Size, int32_t& Pos) {
    return ReadSingleFromBuffer(Buff, Size, Pos);
}
double ReadNetDouble(const void* Buff, uint32_t Size, int32_t& Pos) {
    return ReadDoubleFromBuffer(Buff, Size, Pos);
}

std::u16string ReadNetString(const void* Buff, uint32_t Size, int Width, int32_t& Pos) {
    if (Width < 1) throw EWireError("text field of no width");
    // Works on a copy of the position, so Pos stays put when the read or the decoding throws.
    // Width 7 at Pos 20 reads six bytes and leaves Pos at 26.
    int32_t at = Pos;
    const uint8_t* p = ReadBuffFromBuffer(Buff, Size, at, static_cast<uint32_t>(Width - 1));
    std::u16string text = DecodeReplyText(reinterpret_cast<const char*>(p), static_cast<size_t>(Width - 1));
    Pos = at;
    return text;
}

// The buffer function returns the position behind the field, which becomes the new Pos; the other
// numeric writers work alike.
void WriteNetByte(uint8_t Value, void* Buff, int32_t& Pos) {
    Pos = WriteByteToBuffer(Buff, Value, Pos);
}
void WriteNetWord(uint16_t Value, void* Buff, int32_t& Pos) {
    Pos = WriteWordToBuffer(Buff, Value, Pos);
}
void WriteNetInteger(int32_t Value, void* Buff, int32_t& Pos) {
    Pos = WriteIntegerToBuffer(Buff, Value, Pos);
}
void WriteNetLongWord(uint32_t Value, void* Buff, int32_t& Pos) {
    Pos = WriteLongWordToBuffer(Buff, Value, Pos);
}
void WriteNetSingle(float Value, void* Buff, int32_t& Pos) {
    Pos = WriteSingleToBuffer(Buff, Value, Pos);
}
void WriteNetDouble(double Value, void* Buff, int32_t& Pos) {
    Pos = WriteDoubleToBuffer(Buff, Value, Pos);
}

void WriteNetString(std::string_view S, int Width, void* Buff, int32_t& Pos) {
    if (Width < 1) return;
    stktext::writeField(reinterpret_cast<char*>(GetPointerByPos(Buff, Pos)), static_cast<size_t>(Width), S);
    // Moves by the full Width, whereas ReadNetString moves by one less: Width 7 from Pos 20 ends
    // at 27 here and at 26 there. Code that reads such a field back has to allow for that byte.
    Pos += Width;
}
