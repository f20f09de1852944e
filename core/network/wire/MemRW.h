#pragma once
// Packed little-endian fields at a moving position inside a raw byte buffer: the vocabulary of
// every packet builder and reader.
//
// Writers fill buffers this program owns and sized itself; they do not check room, the builder
// that calls them does. Readers face bytes from the network, so each one takes the size of the
// data at hand and refuses (EWireError) a field that does not lie wholly inside it.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Bytes that do not hold what they claim to hold: a short packet, a count or length that runs
// past the data, a field that cannot be written in its form.
class EWireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Readers: Size is the number of bytes at Buffer; Pos advances past the field.
uint8_t ReadByteFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos);
uint16_t ReadWordFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos);
uint32_t ReadLongwordFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos);
int32_t ReadIntegerFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos);
int64_t ReadInt64FromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos);
float ReadSingleFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos);
double ReadDoubleFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos);
// A Word L (text length + 1), then L bytes: the text up to its first zero byte, at most L.
std::string ReadWordLengthAnsiStringFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos);
// The same with a 32-bit L.
std::string ReadIntegerLengthAnsiStringFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos);
// Address of Len bytes at Pos, after checking they are all there; Pos advances past them.
const uint8_t* ReadBuffFromBuffer(const void* Buffer, uint32_t Size, int32_t& Pos, uint32_t Len);

// Writers: each writes at Pos and returns the position behind the field.
int32_t WriteByteToBuffer(void* Buffer, uint8_t Value, int32_t Pos);
int32_t WriteByteToBuffer(void* Buffer, char Value, int32_t Pos);
int32_t WriteWordToBuffer(void* Buffer, uint16_t Value, int32_t Pos);
int32_t WriteWordToBuffer(void* Buffer, char16_t Value, int32_t Pos);
int32_t WriteIntegerToBuffer(void* Buffer, int32_t Value, int32_t Pos);
int32_t WriteLongWordToBuffer(void* Buffer, uint32_t Value, int32_t Pos);
int32_t WriteInt64ToBuffer(void* Buffer, int64_t Value, int32_t Pos);
int32_t WriteSingleToBuffer(void* Buffer, float Value, int32_t Pos);
int32_t WriteDoubleToBuffer(void* Buffer, double Value, int32_t Pos);
int32_t WriteBuffToBuff(void* Buffer, const void* Source, uint32_t Len, int32_t Pos);
// The text and one zero byte.
int32_t WriteAnsiStringToBuff(void* Buffer, std::string_view S, int32_t Pos);
// Word L = length + 1, the text, one zero byte. A text of 65,535 bytes or more has no such
// form and raises EWireError instead of writing a wrapped length.
int32_t WriteWordLengthAnsiStringToBuffer(void* Buffer, std::string_view S, int32_t Pos);
// UTF-16 text, written in the 8-bit code page (GBK).
int32_t WriteWordLengthAnsiStringToBuffer(void* Buffer, std::u16string_view S, int32_t Pos);
// 32-bit L = length + 1, the text, one zero byte.
int32_t WriteIntegerLenghtWordAnsiStringToBuffer(void* Buffer, std::string_view S, int32_t Pos);
int32_t WriteIntegerLenghtWordAnsiStringToBuffer(void* Buffer, std::u16string_view S, int32_t Pos);

inline uint8_t* GetPointerByPos(void* Buffer, int32_t Pos) {
    return static_cast<uint8_t*>(Buffer) + Pos;
}
inline const uint8_t* GetPointerByPos(const void* Buffer, int32_t Pos) {
    return static_cast<const uint8_t*>(Buffer) + Pos;
}

// UTF-16 to the 8-bit code page (GBK) of packets and records.
std::string Utf16ToAnsi(std::u16string_view S);
