// The chart plug-in's commands: every packet decoded with the wire library's frame reader and
// read back through the request records, field by field.
#include "Brindle.Commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Requests.h"

namespace {

// Pairs one sent packet's wire bytes with its decoded form. The size limit is checked on Raw,
// since that is what goes out, while Head, Body and Registered read Decoded.
struct Packet {
    std::vector<uint8_t> Raw;      // as sent
    std::vector<uint8_t> Decoded;  // cipher undone

    // Views the start of Decoded in place, so the reference lives no longer than that vector's
    // storage, and Decoded must already hold a full head.
    const TjmwFullHead& Head() const { return *reinterpret_cast<const TjmwFullHead*>(Decoded.data()); }
    uint16_t Cmd() const { return Head().CmdID; }
    template <class T>
    T Body() const {
        // Copied out with memcpy rather than cast, so the record needs no particular alignment
        // inside the byte vector. T is chosen by the caller; nothing here checks it against the
        // command ID.
        T r;
        EXPECT_GE(Decoded.size(), C_PACKAGE_HEAD_SIZE + sizeof r);
        std::memcpy(&r, Decoded.data() + C_PACKAGE_HEAD_SIZE, sizeof r);
        return r;
    }
    // The entries of a registration body.
    std::vector<std::pair<int, std::string>> Registered() const {
        // The body is a two-byte count followed by seven bytes per entry, so two stocks take 2 + 2
        // * 7 = 16 bytes after the head. Requiring the exact size also catches trailing bytes, and
        // an empty registration is just the count.
        const auto count = Body<TjmwRequest_SingleHQ>().StockCount;
        EXPECT_EQ(Decoded.size(), C_PACKAGE_HEAD_SIZE + 2 + count * 7u);
        std::vector<std::pair<int, std::string>> out;
        for (int i = 0; i < count; ++i) {
            TjmwRequest_SingleHQ::TRegistedStock e;
            std::memcpy(&e, Decoded.data() + C_PACKAGE_HEAD_SIZE + 2 + i * 7, 7);
            out.emplace_back(e.Market, e.Code.ToString());
        }
        return out;
    }
};

// Stands in for the chart window behind TChartCommands: it keeps what is sent and reported, and
// answers questions from maps the test fills beforehand. Anything left unset means no local file,
// no pool, no chart or a zero handle.
class RecordingHost : public IChartCommandHost {
public:
    bool Send(const uint8_t* APacket, uint32_t ALen) override {
        // Counted before the refusal check, so the numbers in Refuse mean attempts, not places in
        // Packets. With {2, 4} refused out of five attempts, Packets holds attempts 1, 3 and 5 at
        // indexes 0 to 2.
        ++Attempts;
        if (Refuse.count(Attempts)) return false;
        Packet p;
        p.Raw.assign(APacket, APacket + ALen);
        DecodePackage(APacket, ALen, p.Decoded);
        Packets.push_back(std::move(p));
        return true;
    }
    // Looked up by code alone; the market is ignored. A code missing from the map gives nullopt,
    // which is how a test says that there is no local day file.
    std::optional<TLocalFileHead> DayFileHead(uint8_t AMarket, const std::string& ACode) override {
        auto it = DayHeads.find(ACode);
        return it == DayHeads.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<TLocalFileHead> BSPFileHead(uint8_t AMarket, const std::string& ACode) override {
        auto it = BSPHeads.find(ACode);
        return it == BSPHeads.end() ? std::nullopt : std::optional(it->second);
    }
    // Appends to what the caller has already gathered, skipping codes already in the list, so the
    // first occurrence fixes a stock's place. An unknown class name leaves the list as it was.
    void PoolCodes(const char* AClassName, std::vector<std::string>& AList) override {
        auto it = Pools.find(AClassName);
        if (it == Pools.end()) return;
        for (const auto& c : it->second)
            if (std::find(AList.begin(), AList.end(), c) == AList.end()) AList.push_back(c);
    }
    // Market prefix plus code, as in SH600000; an empty string stands for no chart stock.
    std::string ChartStock() override { return Chart; }
    intptr_t ChartHandle() override { return Handle; }
    void Report(const std::string& AText) override { Reports.push_back(AText); }

    std::vector<uint16_t> Cmds() const {
        std::vector<uint16_t> out;
        for (const auto& p : Packets) out.push_back(p.Cmd());
        return out;
    }

    std::vector<Packet> Packets;
    std::vector<std::string> Reports;
    std::map<std::string, TLocalFileHead> DayHeads, BSPHeads;
    std::map<std::string, std::vector<std::string>> Pools;
    std::string Chart;
    intptr_t Handle = 0;
    std::set<int> Refuse;  // attempt numbers (1-based) that fail
    int Attempts = 0;
};

// What a chart on SH600000 registers when the pools are empty: its own stock first, then 000001 of
// market 1, which is registered even without a chart.
const std::vector<std::pair<int, std::string>> kChartAndIndex = {{1, "600000"}, {1, "000001"}};

}  // namespace

TEST(ChartCommands, StockWithoutLocalFilesAsksForWholeHistories) {
    RecordingHost h;
    h.Chart = "SH600000";
    TChartCommands c(h);
    EXPECT_EQ(c.Run(true, C_CMD_CHART_STOCK, "600000", 1), 0);
    // Fatal on a mismatch, because the checks below index Packets by this order.
    ASSERT_EQ(h.Cmds(), (std::vector<uint16_t>{TCmdID::DayData, TCmdID::SingleHQ, TCmdID::RegisteHQ,
                                               TCmdID::BuySellPoint, TCmdID::ScoreDayData}));
    for (const auto& p : h.Packets) {
        EXPECT_EQ(p.Head().CmdType, TCmdType::FromClient);
        EXPECT_EQ(p.Head().CmdTag, 0);
        EXPECT_LE(p.Raw.size(), C_CHART_REQUEST_BUFFER);
    }
    const auto day = h.Packets[0].Body<TjmwRequest_DayData>();
    EXPECT_EQ(day.MarketID, 1);
    EXPECT_EQ(day.Code.ToString(), "600000");
    // With no day head in the host, count and last date go out as zero, which asks for the whole
    // history.
    EXPECT_EQ(uint32_t(day.DayCount), 0u);
    EXPECT_EQ(uint32_t(day.LastDate), 0u);
    // The single quote request is read through the day detail record, as its body is a market and
    // a code; TjmwRequest_SingleHQ describes the registration list instead.
    const auto quote = h.Packets[1].Body<TjmwRequest_DayDetail>();
    EXPECT_EQ(quote.MarketID, 1);
    EXPECT_EQ(quote.Code.ToString(), "600000");
    EXPECT_EQ(h.Packets[2].Registered(), kChartAndIndex);
    // Indexes 3 and 4 are the buy/sell points and the scores. Both are read through one record
    // here, since both carry market, code, count, last date and check date.
    for (int i : {3, 4}) {
        const auto r = h.Packets[size_t(i)].Body<TjmwRequest_BSPoint>();
        EXPECT_EQ(r.MarketID, 1);
        EXPECT_EQ(r.Code.ToString(), "600000");
        EXPECT_EQ(uint32_t(r.Count), 0u);
        EXPECT_EQ(uint32_t(r.LastDate), 0u);
        EXPECT_EQ(uint32_t(r.CheckDate), 0u);
    }
    EXPECT_EQ(c.SentCount(), 5);
    EXPECT_TRUE(h.Reports.empty());
}

TEST(ChartCommands, StockContinuesFromTheLocalFilesButScoresAlwaysWhole) {
    RecordingHost h;
    // The head's values are record count, last date and check date, in that order; the day request
    // is checked for the first two, the buy/sell request for all three.
    h.DayHeads["000002"] = {480, 20240613, 0};
    h.BSPHeads["000002"] = {37, 20240610, 77};
    TChartCommands c(h);
    EXPECT_EQ(c.Stock(2, "000002"), 5);
    const auto day = h.Packets[0].Body<TjmwRequest_DayData>();
    EXPECT_EQ(day.MarketID, 2);
    EXPECT_EQ(uint32_t(day.DayCount), 480u);
    EXPECT_EQ(uint32_t(day.LastDate), 20240613u);
    const auto bsp = h.Packets[3].Body<TjmwRequest_BSPoint>();
    EXPECT_EQ(bsp.MarketID, 2);
    EXPECT_EQ(uint32_t(bsp.Count), 37u);
    EXPECT_EQ(uint32_t(bsp.LastDate), 20240610u);
    EXPECT_EQ(uint32_t(bsp.CheckDate), 77u);
    // A buy/sell head exists for this same code, so zeros here show that the score request does
    // not borrow it.
    const auto score = h.Packets[4].Body<TjmwRequest_ScoreDayData>();
    EXPECT_EQ(uint32_t(score.Count), 0u);
    EXPECT_EQ(uint32_t(score.LastDate), 0u);
    EXPECT_EQ(uint32_t(score.CheckDate), 0u);
}

// Run returns 0 whether or not anything was sent, so the recorded commands are what tells the
// cases apart. Registration works with either value of isSend and needs no code; the stock, big
// order and intraday commands send nothing when isSend is false.
TEST(ChartCommands, CommandTable) {
    struct Case {
        const char* name;
        bool isSend;
        int cmd;
        const char* code;
        int market;
        std::vector<uint16_t> cmds;
    } cases[] = {
        {"stock of market 3", true, C_CMD_CHART_STOCK, "600000", 3, {}},
        {"stock without a code", true, C_CMD_CHART_STOCK, "", 1, {}},
        {"stock without data", true, C_CMD_CHART_STOCK, nullptr, 1, {}},
        {"big order", true, C_CMD_CHART_BIGORDER, "600000", 1, {TCmdID::IlvoDayData}},
        {"intraday",
         true,
         C_CMD_CHART_INTRADAY,
         "600000",
         1,
         {TCmdID::DayDetail, TCmdID::RegisteHQ, TCmdID::SingleHQ}},
        {"registration", true, C_CMD_CHART_REGQUOTES, nullptr, 0, {TCmdID::RegisteHQ}},
        {"unknown", true, 9, "600000", 1, {}},
        {"handle as data", false, C_CMD_CHART_HANDLE, nullptr, 0, {}},
        {"stock as data", false, C_CMD_CHART_STOCK, "600000", 1, {}},
        {"big order as data", false, C_CMD_CHART_BIGORDER, "600000", 1, {}},
        {"intraday as data", false, C_CMD_CHART_INTRADAY, "600000", 1, {}},
        {"registration as data", false, C_CMD_CHART_REGQUOTES, nullptr, 0, {TCmdID::RegisteHQ}},
    };
    for (const auto& k : cases) {
        RecordingHost h;
        TChartCommands c(h);
        EXPECT_EQ(c.Run(k.isSend, k.cmd, k.code, k.market), 0) << k.name;
        EXPECT_EQ(h.Cmds(), k.cmds) << k.name;
    }
}

// Both commands share one host, so packet 0 is the big order and packets 1 to 3 are the intraday
// minutes, registration and quote.
TEST(ChartCommands, BigOrderAndIntradayPackets) {
    RecordingHost h;
    TChartCommands c(h);
    c.Run(true, C_CMD_CHART_BIGORDER, "399001", 7);  // the market byte goes out as given
    c.Run(true, C_CMD_CHART_INTRADAY, "000002", 2);
    ASSERT_EQ(h.Packets.size(), 4u);
    const auto ilvo = h.Packets[0].Body<TjmwRequest_IlvoDayData>();
    EXPECT_EQ(ilvo.MarketID, 7);
    EXPECT_EQ(ilvo.Code.ToString(), "399001");
    EXPECT_EQ(uint32_t(ilvo.DayCount), 0u);
    EXPECT_EQ(uint32_t(ilvo.LastDate), 0u);
    const auto minutes = h.Packets[1].Body<TjmwRequest_DayDetail>();
    EXPECT_EQ(minutes.MarketID, 2);
    EXPECT_EQ(minutes.Code.ToString(), "000002");
    // Intraday registers just its own stock: 000001 of market 1, which RegisterQuotes adds, is
    // absent here.
    EXPECT_EQ(h.Packets[2].Registered(), (std::vector<std::pair<int, std::string>>{{2, "000002"}}));
    EXPECT_EQ(h.Packets[3].Body<TjmwRequest_DayDetail>().Code.ToString(), "000002");
}

// The order is first pool, chart stock, second pool, then 000001 of market 1, with SH becoming
// market 1 and SZ market 2. In the third case the first pool gives SZ000002 and SH600000, the
// chart adds nothing new, the second pool adds SH600036 and SH000001, and the closing index is
// already there, leaving four entries.
TEST(ChartCommands, RegistrationOrderAndEachCodeOnce) {
    struct Case {
        const char* name;
        std::map<std::string, std::vector<std::string>> pools;
        std::string chart;
        std::vector<std::pair<int, std::string>> want;
    } cases[] = {
        {"no pools, Shanghai chart", {}, "SH600000", kChartAndIndex},
        {"no pools, no chart", {}, "", {{1, "000001"}}},
        {"pools around the chart",
         {{"TPluginDrune", {"SZ000002", "SH600000"}},
          {"TPluginMibbet", {"SH600036", "SZ000002", "SH000001"}}},
         "SH600000",
         {{2, "000002"}, {1, "600000"}, {1, "600036"}, {1, "000001"}}},
        {"chart after the first pool",
         {{"TPluginDrune", {"SH601398"}}},
         "SZ300750",
         {{1, "601398"}, {2, "300750"}, {1, "000001"}}},
        {"entries naming no stock are left out",
         {{"TPluginMibbet", {"XX123456", "SH"}}},
         "",
         {{1, "000001"}}},
    };
    for (const auto& k : cases) {
        RecordingHost h;
        h.Pools = k.pools;
        h.Chart = k.chart;
        TChartCommands c(h);
        // The result counts packets, not stocks, so it is 1 however many entries the list has.
        EXPECT_EQ(c.RegisterQuotes(), 1) << k.name;
        ASSERT_EQ(h.Packets.size(), 1u) << k.name;
        EXPECT_EQ(h.Packets[0].Registered(), k.want) << k.name;
    }
}

TEST(ChartCommands, LongRegistrationIsSplitAndLaterPacketsAddToTheList) {
    std::vector<std::pair<uint8_t, std::string>> list;
    // Codes run from 600000 to 601199 and the market alternates between 1 and 2, so a lost,
    // repeated or swapped entry shows up in the comparison below.
    for (int i = 0; i < 1200; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "%06d", 600000 + i);
        list.emplace_back(i % 2 ? 2 : 1, code);
    }
    // A full packet holds 582 entries, a body of 2 + 582 * 7 = 4076 bytes, so 583 spills one entry
    // into a second packet and 1200 splits into 582 + 582 + 36. An empty list still sends one
    // packet, with a count of zero.
    struct Case {
        size_t count;
        std::vector<size_t> sizes;
    } cases[] = {{0, {0}}, {1, {1}}, {582, {582}}, {583, {582, 1}}, {1200, {582, 582, 36}}};
    for (const auto& k : cases) {
        RecordingHost h;
        TChartCommands c(h);
        const std::vector<std::pair<uint8_t, std::string>> part(list.begin(), list.begin() + long(k.count));
        EXPECT_EQ(c.Register(part), int(k.sizes.size()));
        ASSERT_EQ(h.Packets.size(), k.sizes.size()) << k.count;
        std::vector<std::pair<int, std::string>> all;
        for (size_t i = 0; i < h.Packets.size(); ++i) {
            // Tag 0 opens a new list; the packets after it carry the tag that marks them as a
            // continuation.
            EXPECT_EQ(h.Packets[i].Head().CmdTag, i == 0 ? 0 : C_TAG_REGISTER_MORE);
            EXPECT_LE(h.Packets[i].Raw.size(), C_CHART_REQUEST_BUFFER);
            const auto entries = h.Packets[i].Registered();
            EXPECT_EQ(entries.size(), k.sizes[i]);
            all.insert(all.end(), entries.begin(), entries.end());
        }
        // Joined in sending order, the pieces must give back the input exactly; the fatal size
        // check keeps the loop below within bounds.
        ASSERT_EQ(all.size(), k.count);
        for (size_t i = 0; i < k.count; ++i) {
            EXPECT_EQ(all[i].first, part[i].first);
            EXPECT_EQ(all[i].second, part[i].second);
        }
    }
}

TEST(ChartCommands, RequestsThatCannotBeSentAreReportedNotCounted) {
    RecordingHost h;
    // Stock's attempts are day data, quote, registration, buy/sell points and scores, in that
    // order. A refusal does not stop the later ones, so three of the five get through and the
    // return value counts those.
    h.Refuse = {2, 4};  // the quote and the buy/sell points
    TChartCommands c(h);
    EXPECT_EQ(c.Stock(1, "600000"), 3);
    EXPECT_EQ(h.Cmds(), (std::vector<uint16_t>{TCmdID::DayData, TCmdID::RegisteHQ, TCmdID::ScoreDayData}));
    EXPECT_EQ(c.SentCount(), 3);
    EXPECT_EQ(c.FailedCount(), 2);
    ASSERT_EQ(h.Reports.size(), 2u);
    // Matches just the request's name, so the rest of the message may be reworded; the reports
    // come in the order of the failures.
    EXPECT_NE(h.Reports[0].find("quote"), std::string::npos);
    EXPECT_NE(h.Reports[1].find("buy/sell points"), std::string::npos);
}

TEST(ChartCommands, HandleComesFromTheHost) {
    RecordingHost h;
    h.Handle = 0x1234;
    TChartCommands c(h);
    // The one command here whose Run result carries a value: the host's handle is passed back,
    // with no code needed and no packet sent.
    EXPECT_EQ(c.Run(true, C_CMD_CHART_HANDLE, nullptr, 0), 0x1234);
    EXPECT_TRUE(h.Packets.empty());
}
