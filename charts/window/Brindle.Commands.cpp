/*
 * Turns chart commands into request packets and sends them through FHost. Run picks the command;
 * Stock, BigOrder and Intraday each put together their group of requests, and SendBuilt builds and
 * sends each one while keeping the FSent and FFailed counts. Quote registration gathers codes from
 * the host, splits them into market and code, and spreads them over as many packets as they need.
 * A request that fails is reported and does not stop those after it.
 */
#include "Brindle.Commands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <span>

#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Requests.h"
#include "stkType.h"

namespace {

constexpr TjmwPackageOptions kOptions = 3;  // compress and encipher

// The code text a caller passed: up to the first zero byte, at most 10 characters.
std::string codeText(const char* AData) {
    // Eleven bytes are searched so that a zero right after ten characters is still found. "600000"
    // followed by zero gives six characters; with no zero in reach the text is cut at ten.
    if (!AData) return {};
    const char* end = static_cast<const char*>(std::memchr(AData, 0, 11));
    return std::string(AData, end ? size_t(end - AData) : 10);
}

void addOnce(std::vector<std::string>& AList, const std::string& AEntry) {
    if (std::find(AList.begin(), AList.end(), AEntry) == AList.end()) AList.push_back(AEntry);
}

}  // namespace

// Returns 1 for a packet sent and 0 for a failure, so callers can add the results up. ABuild
// writes into the buffer and returns the length used; a std::exception from it counts as a failure
// and nothing is sent. The buffer lives only for this call.
template <class Build>
int TChartCommands::SendBuilt(const char* AWhat, Build&& ABuild) {
    std::array<uint8_t, C_CHART_REQUEST_BUFFER> buff{};
    uint32_t len = 0;
    try {
        len = ABuild(std::span<uint8_t>(buff));
    } catch (const std::exception& e) {
        ++FFailed;
        FHost.Report(std::string("chart request ") + AWhat + " not built: " + e.what());
        return 0;
    }
    if (!FHost.Send(buff.data(), len)) {
        ++FFailed;
        FHost.Report(std::string("chart request ") + AWhat + " not sent: no connection");
        return 0;
    }
    ++FSent;
    return 1;
}

// For the stock commands ALen carries the market, not the length of AData. Only C_CMD_CHART_HANDLE
// returns a value; the others return 0 whether or not their requests went out.
intptr_t TChartCommands::Run(bool AIsSend, int ACmd, const char* AData, int ALen) {
    // Only the registration renews through WriteData; the others are commands.
    if (!AIsSend) {
        if (ACmd == C_CMD_CHART_REGQUOTES) RegisterQuotes();
        return 0;
    }
    const auto market = static_cast<uint8_t>(ALen);
    switch (ACmd) {
        case C_CMD_CHART_HANDLE:
            return FHost.ChartHandle();
        case C_CMD_CHART_STOCK:
            Stock(market, codeText(AData));
            break;
        case C_CMD_CHART_BIGORDER:
            BigOrder(market, codeText(AData));
            break;
        case C_CMD_CHART_INTRADAY:
            Intraday(market, codeText(AData));
            break;
        case C_CMD_CHART_REGQUOTES:
            RegisterQuotes();
            break;
        default:
            break;
    }
    return 0;
}

// Returns the number of packets sent: 5 when everything succeeds and the registration fits in one
// packet. Another market or an empty code sends nothing, not even the registration.
int TChartCommands::Stock(uint8_t AMarket, const std::string& ACode) {
    if ((AMarket != MARKET_SH && AMarket != MARKET_SZ) || ACode.empty()) return 0;
    int sent = 0;
    // The server sends only the days after those the local file holds.
    const TLocalFileHead day = FHost.DayFileHead(AMarket, ACode).value_or(TLocalFileHead{});
    sent += SendBuilt("day bars", [&](std::span<uint8_t> b) {
        return TjmwPackFromClient::DayData(b, AMarket, ACode, day.Count, day.Date, kOptions);
    });
    sent += SendBuilt("quote", [&](std::span<uint8_t> b) {
        return TjmwPackFromClient::SingleHQ(b, AMarket, ACode, kOptions);
    });
    sent += RegisterQuotes();
    // A missing file is replaced by a default head, so the request goes out either way.
    const TLocalFileHead bsp = FHost.BSPFileHead(AMarket, ACode).value_or(TLocalFileHead{});
    sent += SendBuilt("buy/sell points", [&](std::span<uint8_t> b) {
        return TjmwPackFromClient::BuySellPoint(b, ACode, AMarket, bsp.Date, bsp.Count, bsp.CheckVal,
                                                kOptions);
    });
    sent += SendBuilt("scores", [&](std::span<uint8_t> b) {
        return TjmwPackFromClient::ScoreDayData(b, AMarket, ACode, 0, 0, 0, kOptions);
    });
    return sent;
}

int TChartCommands::BigOrder(uint8_t AMarket, const std::string& ACode) {
    if (ACode.empty()) return 0;
    return SendBuilt("big-order days", [&](std::span<uint8_t> b) {
        return TjmwPackFromClient::IlvoDayData(b, AMarket, ACode, 0, 0, kOptions);
    });
}

int TChartCommands::Intraday(uint8_t AMarket, const std::string& ACode) {
    if (ACode.empty()) return 0;
    int sent = SendBuilt("today's minutes", [&](std::span<uint8_t> b) {
        return TjmwPackFromClient::DayDetail(b, AMarket, ACode, kOptions);
    });
    // Registers this one stock alone, not the list from RegistrationList.
    sent += Register({{AMarket, ACode}});
    sent += SendBuilt("quote", [&](std::span<uint8_t> b) {
        return TjmwPackFromClient::SingleHQ(b, AMarket, ACode, kOptions);
    });
    return sent;
}

// The order decides which packet an entry lands in. The chart's stock and the closing SH000001 are
// added only if not yet listed, and the latter means the list is never empty.
std::vector<std::string> TChartCommands::RegistrationList() {
    std::vector<std::string> list;
    FHost.PoolCodes("TPluginDrune", list);
    if (const std::string chart = FHost.ChartStock(); !chart.empty()) addOnce(list, chart);
    FHost.PoolCodes("TPluginMibbet", list);
    addOnce(list, "SH000001");
    return list;
}

int TChartCommands::RegisterQuotes() {
    std::vector<std::pair<uint8_t, std::string>> entries;
    for (const std::string& e : RegistrationList()) {
        const uint8_t market = TstkMarket::Parse(e);
        // The first two characters name the market and up to six after them the code: "SH000001"
        // gives "000001". An entry of two characters or fewer gives no code and is left out below.
        const std::string code = e.size() > 2 ? e.substr(2, 6) : std::string();
        if (market == MARKET_NONE || code.empty()) {
            FHost.Report("chart registration: entry \"" + e + "\" names no stock; left out");
            continue;
        }
        entries.emplace_back(market, code);
    }
    return Register(entries);
}

// The first packet has tag 0 and each further one C_TAG_REGISTER_MORE. A list one longer than
// C_REGISTER_PER_PACKET sends a full packet, then one with a single stock.
int TChartCommands::Register(const std::vector<std::pair<uint8_t, std::string>>& AList) {
    int sent = 0;
    size_t i = 0;
    // An empty list still sends one (empty) registration: the server then pushes nothing.
    do {
        const size_t n = std::min(AList.size() - i, size_t(C_REGISTER_PER_PACKET));
        const uint8_t tag = i == 0 ? 0 : C_TAG_REGISTER_MORE;
        sent += SendBuilt("quote registration", [&](std::span<uint8_t> b) {
            TjmwSingleHQWriter w = TjmwPackFromClient::RegisteHQ_Begin(b);
            for (size_t k = i; k < i + n; ++k) w.AddStock(AList[k].first, AList[k].second);
            // The length grows with the stocks in this packet, not the whole list; an empty
            // registration has length 2.
            const uint32_t length = uint32_t(2 + n * sizeof(TjmwRequest_SingleHQ::TRegistedStock));
            return TjmwPackCommon::CmdHeader(b.data(), TCmdType::FromClient, TCmdID::RegisteHQ, tag, length,
                                             kOptions);
        });
        // Advances even when the packet failed, so the loop ends and the remaining stocks are
        // still tried.
        i += n;
    } while (i < AList.size());
    return sent;
}
