#pragma once
// First-generation client-server packets, without Qt: the 13-byte header with its length in
// hexadecimal text, the request and reply records, the request builders, the packet kind of a
// reply and the little field readers and writers of this generation.
//
// Builders write into a buffer the caller owns and say how much room it has; a packet that
// does not fit is not built (0). Readers face bytes from the network: each one takes the size
// of the data at hand and refuses (EWireError) a field that does not lie wholly inside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "MemRW.h"

inline constexpr uint32_t C_TW_MAGIC = 0xFDFDFDFD;
inline constexpr uint32_t C_TW_HEADER_SIZE = 13;
// Offset of the reply text of a data reply, and of the request text of a data request.
inline constexpr uint32_t C_TW_TEXT_OFFSET = 19;

#pragma pack(push, 1)

struct TW_HEADER {
    uint32_t m_magic;  // C_TW_MAGIC
    char m_length[8];  // body length, "%.8x", no terminator
    uint8_t m_end;     // 0
};
static_assert(sizeof(TW_HEADER) == 13);
static_assert(offsetof(TW_HEADER, m_length) == 4);
static_assert(offsetof(TW_HEADER, m_end) == 12);

struct TW_STOCK {
    uint8_t m_type;
    char m_code[6];
};
static_assert(sizeof(TW_STOCK) == 7);

struct TW_ASK {
    TW_HEADER m_header;
    uint8_t m_tag1;
    uint8_t m_tag2;
    uint8_t m_serial;
    uint8_t m_reserved;
    uint16_t m_size;
    TW_STOCK m_stocks[32];
};
static_assert(sizeof(TW_ASK) == 243);
static_assert(offsetof(TW_ASK, m_tag1) == 13);
static_assert(offsetof(TW_ASK, m_serial) == 15);
static_assert(offsetof(TW_ASK, m_reserved) == 16);
static_assert(offsetof(TW_ASK, m_size) == 17);
static_assert(offsetof(TW_ASK, m_stocks) == 19);

#pragma pack(pop)

// The reply record as declared: natural alignment, so m_size sits at 18 behind one pad byte.
// The reply readers go by offset and do not lay it over received bytes.
struct TW_ANS {
    TW_HEADER m_header;
    uint8_t m_tag1;
    uint8_t m_tag2;
    uint8_t m_serial;
    uint8_t m_reserved;
    uint16_t m_size;
};
static_assert(sizeof(TW_ANS) == 20);
static_assert(offsetof(TW_ANS, m_tag1) == 13);
static_assert(offsetof(TW_ANS, m_tag2) == 14);
static_assert(offsetof(TW_ANS, m_serial) == 15);
static_assert(offsetof(TW_ANS, m_reserved) == 16);
static_assert(offsetof(TW_ANS, m_size) == 18);

// Packet kinds, from the tag bytes at offsets 13 and 14.
enum : int {
    C_TW_ACK_DATA = 21001,        // 11, 12: data reply
    C_TW_ACK_LOGIN_OK = 22001,    // 0, 0: login accepted
    C_TW_ACK_LOGIN_FAIL = 22002,  // 1, 1: login refused
    C_TW_ACK_23001 = 23001,       // 12, 13: no handling
    C_TW_ACK_HEARTBEAT = 30000,   // 12, 12: keep-alive
    C_TW_ACK_OTHER = 20000,       // any other pair: no handling
};

// Reasons of a refused login (byte at 15 of a 22002 packet) that the user is told about.
enum : uint8_t {
    C_TW_LOGIN_ELSEWHERE = 1,
    C_TW_LOGIN_BAD_PASSWORD = 2,
    C_TW_LOGIN_SERVER_FULL = 3,
    C_TW_LOGIN_BAD_VERSION = 5,
};

// ---- builders ----------------------------------------------------------------------------------

// The header of a packet with a body of DataLen bytes at Buff; returns DataLen + 13.
uint32_t BuildPacketHeader(uint8_t* Buff, uint32_t DataLen);
// The keep-alive (tags 12, 12 and two zero bytes); 17 bytes at Buff; returns 17.
uint32_t PacketHeartBeatData(uint8_t* Buff);
inline constexpr uint32_t C_TW_HEARTBEAT_SIZE = 17;
// Login: tag 10, then user id, password and version, each a Word length and its bytes (GBK,
// no terminator). Returns the packet length; 0 when it does not fit Len bytes or a text is too
// long for its Word length.
uint32_t PacketReqLogin(uint8_t* Buff, uint32_t Len, std::string_view UserID, std::string_view Password,
                        std::string_view Version);
// Data request: tags 11, 11, the low bytes of Serial and Reserved, the Word text length + 1 and
// the text's bytes (GBK). Returns 19 + text length; 0 when it does not fit Len bytes or the
// text is too long for its Word length.
uint32_t PacketReqGetMidasData(uint8_t* Buff, uint32_t Len, std::string_view SQL, int Serial, int Reserved);

// ---- readers -----------------------------------------------------------------------------------

// Whole packet length (body + 13) from the first 13 bytes at P, of which Avail are at hand;
// 0 refuses: fewer than 13 bytes, another magic, a length field that is not hexadecimal
// (digits up to an optional zero, at least one), or a length that 32 bits cannot hold.
uint32_t ReadPacketLength_V1(const uint8_t* P, uint32_t Avail) noexcept;

// Kind of a received packet of Len bytes; a packet too short for its tags is C_TW_ACK_OTHER.
int GetAckPacketType(const uint8_t* Buff, uint32_t Len) noexcept;

// What a received packet carries, by its kind.
struct TW_Reply {
    int Kind = C_TW_ACK_OTHER;
    uint8_t Serial = 0;             // data reply: the requester's number (0: the protocol's own)
    uint8_t Reserved = 0;           // data reply: the request id
    const uint8_t* Text = nullptr;  // data reply: the bytes from offset 19 to the packet's end
    uint32_t TextLen = 0;
    uint16_t UserLevel = 0;  // login accepted
    uint8_t Reason = 0;      // login refused
};
// Reads a whole packet of Len bytes. EWireError when it is too short for what its kind carries:
// a data reply shorter than 19 bytes, a login answer without its level or reason.
TW_Reply ReadAckPacket(const uint8_t* Buff, uint32_t Len);

// Fields at Pos of Size bytes at Buff; Pos advances by the field's size. EWireError when the
// field does not lie wholly inside.
uint8_t ReadNetByte(const void* Buff, uint32_t Size, int32_t& Pos);
uint16_t ReadNetWord(const void* Buff, uint32_t Size, int32_t& Pos);
int32_t ReadNetInteger(const void* Buff, uint32_t Size, int32_t& Pos);
float ReadNetSingle(const void* Buff, uint32_t Size, int32_t& Pos);
double ReadNetDouble(const void* Buff, uint32_t Size, int32_t& Pos);
// A text field of Width bytes: the bytes up to the first zero, at most Width - 1, decoded from
// GBK. Pos advances by Width - 1 (the field's last byte is its terminator's place, which the
// next field may use). EWireError when Width < 1 or the Width - 1 bytes are not all inside.
std::u16string ReadNetString(const void* Buff, uint32_t Size, int Width, int32_t& Pos);

// Writers: each writes at Pos and advances Pos by the field's size. Like the other writers of
// the wire they fill buffers this program sized itself and do not check room.
void WriteNetByte(uint8_t Value, void* Buff, int32_t& Pos);
void WriteNetWord(uint16_t Value, void* Buff, int32_t& Pos);
void WriteNetInteger(int32_t Value, void* Buff, int32_t& Pos);
void WriteNetLongWord(uint32_t Value, void* Buff, int32_t& Pos);
void WriteNetSingle(float Value, void* Buff, int32_t& Pos);
void WriteNetDouble(double Value, void* Buff, int32_t& Pos);
// S (GBK) into a field of Width bytes: shorter than Width, the text and a zero byte; otherwise
// its first Width bytes, never cut inside a double-byte character. Nothing is written outside
// the field. Pos advances by Width (nothing for Width < 1).
void WriteNetString(std::string_view S, int Width, void* Buff, int32_t& Pos);
