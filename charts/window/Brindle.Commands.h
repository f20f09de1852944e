#pragma once
// What the chart plug-in's commands send: the request packets for a stock's day bars, quote,
// buy/sell points and scores, its big-order days, today's minutes, and the live-quote
// registration. Plain C++: the packets leave through IChartCommandHost, which the plug-in
// implements with the global send path and the stores, and the tests with a recorder.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int C_CMD_CHART_HANDLE = 0;
inline constexpr int C_CMD_CHART_STOCK = 2;
inline constexpr int C_CMD_CHART_BIGORDER = 3;
inline constexpr int C_CMD_CHART_INTRADAY = 4;
inline constexpr int C_CMD_CHART_REGQUOTES = 5;
// Asked of a stock pool plug-in: append its codes ("SH600000") that the list does not hold yet.
inline constexpr int C_CMD_POOL_CODES = 1001;

// Size of the buffer one request is built in.
inline constexpr uint32_t C_CHART_REQUEST_BUFFER = 4096;
// Codes one registration packet holds: 15-byte header, Word count, 7 bytes a code.
inline constexpr int C_REGISTER_PER_PACKET = (C_CHART_REQUEST_BUFFER - 15 - 2) / 7;
// Header tag of a registration packet that adds to the list of the one before it; the first
// packet (tag 0) replaces whatever was registered.
inline constexpr uint8_t C_TAG_REGISTER_MORE = 1;

// The header values of a local per-stock file that a request continues from.
struct TLocalFileHead {
    uint32_t Count = 0;
    uint32_t Date = 0;
    uint32_t CheckVal = 0;
};

class IChartCommandHost {
public:
    virtual ~IChartCommandHost() = default;
    // Hands one packet to the connection without waiting for the network; false when it was
    // not sent (no connection).
    virtual bool Send(const uint8_t* APacket, uint32_t ALen) = 0;
    // The header of the stock's local day file or buy/sell-point file; nothing when there is
    // no readable file.
    virtual std::optional<TLocalFileHead> DayFileHead(uint8_t AMarket, const std::string& ACode) = 0;
    virtual std::optional<TLocalFileHead> BSPFileHead(uint8_t AMarket, const std::string& ACode) = 0;
    // Lets a loaded pool plug-in (by class name) append its codes to AList; nothing when it is
    // not loaded.
    virtual void PoolCodes(const char* AClassName, std::vector<std::string>& AList) = 0;
    // The chart window's stock as market text and code ("SH600000"); empty without one.
    virtual std::string ChartStock() = 0;
    // The chart window's handle for command 0; 0 without a window.
    virtual intptr_t ChartHandle() = 0;
    // One line about a request that was not sent.
    virtual void Report(const std::string& AText) = 0;
};

class TChartCommands {
public:
    explicit TChartCommands(IChartCommandHost& AHost) : FHost(AHost) {}

    // One command as the plug-in receives it: AIsSend for CallCmd, false for WriteData. For the
    // stock commands AData is the code (zero-terminated 8-bit text) and ALen the market byte.
    // Answers the window handle for command 0 and 0 for every other.
    intptr_t Run(bool AIsSend, int ACmd, const char* AData, int ALen);

    // The commands themselves; each answers the number of packets sent.
    int Stock(uint8_t AMarket, const std::string& ACode);
    int BigOrder(uint8_t AMarket, const std::string& ACode);
    int Intraday(uint8_t AMarket, const std::string& ACode);
    int RegisterQuotes();
    // The codes command 5 registers, in order: pool codes of "TPluginDrune", the chart's stock,
    // pool codes of "TPluginMibbet", "SH000001"; each once.
    std::vector<std::string> RegistrationList();
    // Registers (market, code) entries, C_REGISTER_PER_PACKET a packet.
    int Register(const std::vector<std::pair<uint8_t, std::string>>& AList);

    // Packets handed to the host and refused by it, since creation.
    int SentCount() const { return FSent; }
    int FailedCount() const { return FFailed; }

private:
    template <class Build>
    int SendBuilt(const char* AWhat, Build&& ABuild);

    IChartCommandHost& FHost;
    int FSent = 0;
    int FFailed = 0;
};
