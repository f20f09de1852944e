#pragma once
// The second-generation packet frame: the 15-byte header, the routine that finishes every
// outgoing packet (check value, cipher, compression wrapper) and the decoding of a received one.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "JMW_Protocol_Const.h"
#include "stkType.h"

#pragma pack(push, 1)

// The first 7 bytes: tag, whole length, options.
struct TjmwHeader {
    uint16_t PackageTag;
    uint32_t Length;  // the whole packet, these header bytes included
    TjmwPackageOptions DataOptions;

    uint32_t DataLength() const { return Length - C_PACKAGE_HEAD_SIZE; }
};

// The next 8 bytes: check value and the command's route, number and tag.
struct TjmwCmdHeader {
    uint32_t CheckResult;  // CmdType + CmdID + CmdTag
    uint8_t CmdType;
    uint16_t CmdID;
    uint8_t CmdTag;

    // CmdID * 256 + CmdTag as 8 upper-case hexadecimal digits.
    std::string HashCode() const;
};

// The whole 15-byte header; the body follows at offset 15.
struct TjmwFullHead {
    TjmwHeader Header;
    uint32_t CheckResult;
    uint8_t CmdType;
    uint16_t CmdID;
    uint8_t CmdTag;

    uint32_t DataLength() const { return Header.DataLength(); }
    uint32_t CalcSum() const { return uint32_t{CmdType} + CmdID + CmdTag; }
    void CalcCheckResult() { CheckResult = CalcSum(); }
    bool ValidPackage() const { return CheckResult == CalcSum(); }
};

// Body of the compression wrapper (command 10000); the zlib data follow at offset 8.
struct TjmwCompressPackage {
    uint32_t OriginalLength;      // bytes of the inner packet
    uint32_t CompressDataLength;  // bytes of zlib data

    // Inflates the wrapper body of BodyLen bytes (fields included) into Dest. False when the
    // body is shorter than its fields say, Dest is smaller than OriginalLength, zlib fails, or
    // the data inflate to more than OriginalLength bytes. OutLen receives the inflated length.
    static bool Decompress(const uint8_t* Body, uint32_t BodyLen, uint8_t* Dest, uint32_t DestLen,
                           uint32_t& OutLen);
};

#pragma pack(pop)

static_assert(sizeof(TjmwHeader) == 7);
static_assert(offsetof(TjmwHeader, Length) == 2 && offsetof(TjmwHeader, DataOptions) == 6);
static_assert(sizeof(TjmwCmdHeader) == 8);
static_assert(offsetof(TjmwCmdHeader, CmdType) == 4 && offsetof(TjmwCmdHeader, CmdID) == 5 &&
              offsetof(TjmwCmdHeader, CmdTag) == 7);
static_assert(sizeof(TjmwFullHead) == C_PACKAGE_HEAD_SIZE);
static_assert(offsetof(TjmwFullHead, CheckResult) == 7 && offsetof(TjmwFullHead, CmdType) == 11 &&
              offsetof(TjmwFullHead, CmdID) == 12 && offsetof(TjmwFullHead, CmdTag) == 14);
static_assert(sizeof(TjmwCompressPackage) == 8);

// The packet cipher's key: a setting, C_DEFAULT_PACKAGE_KEY unless the configuration gives
// another one before the first packet. An empty key is refused (std::invalid_argument).
void SetPackageKey(std::string_view Key);
std::string GetPackageKey();

struct TjmwPackCommon {
    // Finishes a packet whose body of DataLength bytes already stands at offset 15 of Packet:
    // command fields, check value, options, cipher, tag and length, and for routes other than
    // 1 the compression wrapper when it pays. Returns the number of bytes to send.
    static uint32_t CmdHeader(uint8_t* Packet, uint8_t CmdType, uint16_t CmdID, uint8_t CmdTag,
                              uint32_t DataLength, TjmwPackageOptions Options);
    static uint32_t CmdHeader(uint8_t* Packet, const TjmwCmdHeader& Cmd, uint32_t DataLength,
                              TjmwPackageOptions Options);
    // Writes PackageTag and Length only.
    static void Header(uint8_t* Packet, uint32_t Length);
    // Builds the wrapper packet of the InSize-byte finished packet into OutBuffer when the
    // zlib data (C bytes) satisfy C + 63 < InSize and the wrapper (C + 24 bytes) fits.
    static bool Compress(const uint8_t* InBuffer, uint32_t InSize, uint8_t* OutBuffer, uint32_t OutBufferSize,
                         uint32_t& OutLen, TjmwPackageOptions Options);

    // Local messages of a server (route 0, options 0); JMW_Protocol_V2_Server.cpp. Each refuses
    // a buffer too small for its packet with EWireError.
    static uint32_t AppendDay(std::span<uint8_t> Buff, TstkMarket Market, uint32_t Date,
                              std::span<const TstkDetailRec> Details);
    static uint32_t UpdatePlateCodeName(std::span<uint8_t> Buff, uint32_t Date);
    static uint32_t UpdateCQ(std::span<uint8_t> Buff, uint32_t Date);
    static uint32_t UpdateBSP(std::span<uint8_t> Buff, uint32_t Date);
    static uint32_t UpdateScore(std::span<uint8_t> Buff, uint32_t Date, TstkMarket Market);
    // A received (deciphered) login-success packet becomes a check-in confirmation in place.
    static void LoginSuccess_to_LoginConfirm(uint8_t* Packet, uint32_t Len);
};

// Decodes one received packet of Len bytes into Decoded: a wrapper is inflated, an enciphered
// packet deciphered (ENCRYPT cleared in its options). Decoded holds exactly the packet's Length
// bytes. Raises EWireError for a packet that must be dropped: shorter than its header, a
// wrong tag, a Length beyond the bytes at hand, a wrapper that does not inflate, or one that
// announces more than MaxInflated bytes (refused before any inflating).
void DecodePackage(const uint8_t* Packet, uint32_t Len, std::vector<uint8_t>& Decoded,
                   uint32_t MaxInflated = UINT32_MAX);
