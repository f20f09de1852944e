#pragma once
// A scratch program folder with the whole local store opened in it (both markets, sectors,
// ex-rights, buy/sell points), a sink that records what the dispatcher hands out, and readers
// of the files on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ReplyDispatcher.h"
#include "programPath.h"
#include "replyBytes.h"
#include "testDir.h"

namespace dispatchtest {

namespace fs = std::filesystem;

inline replybytes::Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return replybytes::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file under a folder with its bytes: equal snapshots mean nothing changed on disk.
inline std::map<std::string, replybytes::Bytes> snapshot(const fs::path& root) {
    std::map<std::string, replybytes::Bytes> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = readFile(e.path());
    return files;
}

// A fresh folder of the running test, removed when the test is over: declare it before the
// objects that keep files open in it.
struct TestFolder {
    explicit TestFolder(const char* prefix) : path(freshTestDir(prefix)) {}
    ~TestFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// The store objects as the data module opens them, under one folder.
struct ScratchStore {
    explicit ScratchStore(const fs::path& ADir) : dir(ADir) {
        const std::string base = dir.string() + "/";
        cq = std::make_unique<TstkCQManager>(nullptr, "", base + "Data/sh/cq/", base + "Data/sz/cq/",
                                             base + "Data/other/CQData.Dat");
        cq->RemapFile();
        bsp = std::make_unique<TstkBSPManager>(nullptr, "", base + "data/sh/bsp", base + "data/sz/bsp", "");
        bsp->RemapFile();
        sh = std::make_unique<TClientFileManater>(MARKET_SH, TClientStorePaths::ForMarket(MARKET_SH, base));
        sz = std::make_unique<TClientFileManater>(MARKET_SZ, TClientStorePaths::ForMarket(MARKET_SZ, base));
        plate = std::make_unique<TPlateFileManater>(base + "data/other");
    }
    TReplyStores stores() const { return {sh.get(), sz.get(), plate.get(), cq.get(), bsp.get()}; }
    // A program-relative name as the store resolves it (data/ and Data/ are one folder).
    fs::path file(const std::string& rel) const { return platform::resolvePath(dir, rel); }

    fs::path dir;
    std::unique_ptr<TstkCQManager> cq;
    std::unique_ptr<TstkBSPManager> bsp;
    std::unique_ptr<TClientFileManater> sh, sz;
    std::unique_ptr<TPlateFileManater> plate;
};

// What the dispatcher hands out, as text lines (and the bytes where they matter).
class RecordingSink : public IReplySink {
public:
    void LoginRefused(uint8_t ATag, std::string_view AText) override {
        add("refused " + std::to_string(ATag) + " " + std::string(AText));
    }
    void LoginKickedOff() override { add("kickoff"); }
    void LoginAccepted(int32_t AUserLevel) override { add("accepted " + std::to_string(AUserLevel)); }
    void SQLLoginComplete() override { add("sql login"); }
    void DeliverReply(int32_t AWParam, int32_t ALParam, const char* AText, int ALen) override {
        add("reply " + std::to_string(AWParam) + " " + std::to_string(ALParam) + " " +
            std::string(AText, size_t(ALen)));
        EXPECT_EQ(AText[ALen], '\0');
    }
    void WriteReplyCache(const std::string& AName, const uint8_t* APacket, uint32_t ALen) override {
        add("cache " + AName);
        cached = replybytes::Bytes(APacket, APacket + ALen);
    }
    void DetailChanged(const TstkDetailRec& ARec, uint8_t AMarket) override {
        add("1002 " + ARec.Code.ToString() + " " + std::to_string(AMarket));
    }
    void QuoteArrived(const char* ACode, uint8_t AMarket) override {
        add("1003 " + std::string(ACode) + " " + std::to_string(AMarket));
    }
    void IlvoDayArrived(const char* ACode, uint8_t AMarket) override {
        add("1004 " + std::string(ACode) + " " + std::to_string(AMarket));
    }
    void BSPChanged(const char* ACode, uint8_t AMarket) override {
        add("1005 " + std::string(ACode) + " " + std::to_string(AMarket));
    }
    void PoolQuotesArrived() override { add("103"); }
    void CodeListChanged(uint8_t AMarket, const TstkCodeNameEx* ARecords, int ACount) override {
        std::string line = "codes " + std::to_string(AMarket);
        for (int i = 0; i < ACount; ++i) line += " " + ARecords[i].Code.ToString();
        add(line);
    }
    void PlateMembers(const std::string& APlateCode, int ACount,
                      const std::vector<std::string>& AMembers) override {
        std::string line = "plate " + APlateCode + " " + std::to_string(ACount);
        for (const auto& m : AMembers) line += " " + m;
        add(line);
    }
    void ChartQuotes() override { add("chart quotes"); }
    void ChartDayBars(TClientFileManater& AStore, const std::string& ACode) override {
        add("chart days " + std::to_string(AStore.Market()) + " " + ACode);
    }
    void ChartDayDetail(const TDayDetailData& AData) override {
        std::string line = "chart minutes " + AData.Code + " " + std::to_string(AData.Market) + " " +
                           std::to_string(AData.IsIndex) + " " + std::to_string(AData.Count);
        for (int i = 0; i < AData.Count; ++i)
            line +=
                " " + std::to_string(AData.Details[i].Time) + "@" + std::to_string(AData.Details[i].Price);
        add(line);
    }
    void ChartKLineData() override { add("chart kline"); }
    void Log(std::string_view AText) override { logs.emplace_back(AText); }

    void add(std::string s) { events.push_back(std::move(s)); }
    std::vector<std::string> events;
    std::vector<std::string> logs;
    replybytes::Bytes cached;
};

}  // namespace dispatchtest
