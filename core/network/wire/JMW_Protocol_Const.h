#pragma once
// Constants of the second-generation packet protocol: the packet tag, the option flags, route
// kinds, command numbers, result codes and tag values.
#include <cstdint>
#include <string_view>

// First two bytes of every packet (F0 F0 on the wire).
inline constexpr uint16_t C_TAG_PACKAGE = 0xF0F0;
// Bytes of the header in front of every body.
inline constexpr uint32_t C_PACKAGE_HEAD_SIZE = 15;
// Default of the packet cipher's key setting (see SetPackageKey).
inline constexpr std::string_view C_DEFAULT_PACKAGE_KEY = "ZqWop";

// Option flags of a packet, one byte on the wire.
struct TjmwPackageOptions {
    uint8_t Value = 0;

    constexpr TjmwPackageOptions() = default;
    constexpr TjmwPackageOptions(uint8_t AValue) : Value(AValue) {}

    static const TjmwPackageOptions NONE;
    static const TjmwPackageOptions COMPRESS;
    static const TjmwPackageOptions ENCRYPT;

    constexpr TjmwPackageOptions operator+(TjmwPackageOptions Flag) const {
        return TjmwPackageOptions(static_cast<uint8_t>(Value | Flag.Value));
    }
    constexpr TjmwPackageOptions operator-(TjmwPackageOptions Flag) const {
        return TjmwPackageOptions(static_cast<uint8_t>(Value & ~Flag.Value));
    }
    // True when every bit of Flag is set.
    constexpr bool Compare(TjmwPackageOptions Flag) const { return (Value & Flag.Value) == Flag.Value; }
    constexpr bool operator==(const TjmwPackageOptions&) const = default;
};
inline constexpr TjmwPackageOptions TjmwPackageOptions::NONE{0};
inline constexpr TjmwPackageOptions TjmwPackageOptions::COMPRESS{1};
inline constexpr TjmwPackageOptions TjmwPackageOptions::ENCRYPT{2};
static_assert(sizeof(TjmwPackageOptions) == 1);

// Route kinds (CmdType).
struct TCmdType {
    static constexpr uint8_t Local = 0;
    static constexpr uint8_t FromClient = 1;
    static constexpr uint8_t ToClient = 2;
    static constexpr uint8_t ToCenter = 3;
    static constexpr uint8_t FromCenter = 4;
    static constexpr uint8_t NotifierToCenter = 5;
    static constexpr uint8_t DataServerToCenterServer = 6;
    static constexpr uint8_t CenterServerToDataServer = 7;
};

// Command numbers (CmdID).
struct TCmdID {
    static constexpr uint16_t HeartBeat = 0;
    static constexpr uint16_t Login = 1;
    static constexpr uint16_t CheckIn = 2;
    static constexpr uint16_t ConnectionType = 3;
    static constexpr uint16_t UserInfo = 4;
    static constexpr uint16_t ServerStatus = 5;
    static constexpr uint16_t LoginNew = 7;
    static constexpr uint16_t ServerLogin = 8;
    static constexpr uint16_t Kickoff = 9;
    static constexpr uint16_t Logout = 10;
    static constexpr uint16_t LoginFree = 11;
    static constexpr uint16_t Account = 12;
    static constexpr uint16_t SQL = 90;
    static constexpr uint16_t TableChange = 91;
    static constexpr uint16_t SQLCacheTime = 92;
    static constexpr uint16_t SQL2 = 93;
    static constexpr uint16_t FullHQ = 100;
    static constexpr uint16_t CodeName = 101;
    static constexpr uint16_t SingleHQ = 102;
    static constexpr uint16_t RegisteHQ = 103;
    static constexpr uint16_t DayData = 104;
    static constexpr uint16_t DayDetail = 105;
    static constexpr uint16_t MinuteData = 106;
    static constexpr uint16_t CodeName2 = 108;
    static constexpr uint16_t DayDetail2 = 109;
    static constexpr uint16_t RegisteIlvoHQ = 110;
    static constexpr uint16_t IlvoDayData = 124;
    static constexpr uint16_t IlvoRealtime = 126;
    static constexpr uint16_t IlvoDetailFull = 127;
    static constexpr uint16_t PlateFullHQ = 140;
    static constexpr uint16_t PlateCodeName = 141;
    static constexpr uint16_t PlateSingleHQ = 142;
    static constexpr uint16_t PlateIlvoFullHQ = 150;
    static constexpr uint16_t PlateIlvoSingleHQ = 151;
    static constexpr uint16_t PlateStock = 152;
    static constexpr uint16_t PlateStockDetail = 153;
    static constexpr uint16_t BuySellPoint = 160;
    static constexpr uint16_t Score = 170;
    static constexpr uint16_t ScoreFull = 171;
    static constexpr uint16_t ScoreDayData = 172;
    static constexpr uint16_t CQ = 182;
    static constexpr uint16_t DTypeRecUpdate = 190;
    static constexpr uint16_t Publish = 200;
    static constexpr uint16_t Drune = 201;
    static constexpr uint16_t DruneHQ = 202;
    static constexpr uint16_t MActDay = 210;
    static constexpr uint16_t PEDay = 220;
    static constexpr uint16_t Broadcast = 1000;
    static constexpr uint16_t TransFile = 2000;
    static constexpr uint16_t TransHQFile = 2001;
    static constexpr uint16_t AppendDay = 5000;
    static constexpr uint16_t UpdatePlateCodeName = 5001;
    static constexpr uint16_t UpdateCQ = 5002;
    static constexpr uint16_t UpdateBSP = 5003;
    static constexpr uint16_t UpdateScore = 5004;
    static constexpr uint16_t UpdateFullSQL = 5005;
    static constexpr uint16_t DataChanged = 5006;
    static constexpr uint16_t Compress = 10000;
};

// Result codes carried in CmdTag of a login reply.
struct TCmdResult {
    static constexpr uint8_t UserNotExist = 1;
    static constexpr uint8_t PasswordError = 2;
    static constexpr uint8_t VersionNotSupported = 3;
    static constexpr uint8_t AutoUpdateNotSupported = 4;
    static constexpr uint8_t Kickoff = 5;
    static constexpr uint8_t Success = 255;
};

// Tag values.
struct TCmdTag {
    static constexpr uint8_t None = 0;
    // Requests of a stock's data of the day (105, 106, 109) and the SQL2 request.
    static constexpr uint8_t Request = 1;

    // Connection kinds of the connection-type message.
    struct ConnType {
        static constexpr uint8_t Unknown = 0;
        static constexpr uint8_t Server = 1;
        static constexpr uint8_t SoftwareBackend = 2;
        static constexpr uint8_t WebBackend = 3;
        static constexpr uint8_t Client = 4;
        static constexpr uint8_t Timer = 5;
        static constexpr uint8_t ControlCenter = 6;
        static constexpr uint8_t Monitor = 7;
        // Display name of a kind (UTF-8); empty for a kind outside 0 .. 7.
        static std::string_view Name(uint8_t Kind);
    };
};
