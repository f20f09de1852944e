// The reply dispatcher over a scratch store. The first byte picks the input's form: with its top
// bit set the rest is a whole packet as it came off the wire (wrapper, cipher and all); otherwise
// it picks a reply command, the second byte is the tag and the rest is the body. The store
// persists from input to input, so replies meet the files earlier ones wrote; every 512 inputs it
// starts again from an empty folder.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "IniFiles.h"
#include "ReplyDispatcher.h"

#include "../fuzzFiles.h"

namespace fs = std::filesystem;

namespace {

volatile uint64_t g_touched = 0;  // keeps the sink's reads from being optimised away

const uint16_t kCommands[] = {1,   7,   90,  93,  102, 104, 105, 108, 124, 126,
                              127, 141, 153, 160, 171, 172, 182, 201, 202};

const fs::path& root() {
    return fuzzfiles::scratchRoot("fuzz-caddow-");
}

struct Scratch {
    Scratch() {
        std::error_code ec;
        fs::remove_all(root(), ec);
        const std::string base = root().string() + "/";
        cq = std::make_unique<TstkCQManager>(nullptr, "", base + "Data/sh/cq/", base + "Data/sz/cq/",
                                             base + "Data/other/CQData.Dat");
        cq->RemapFile();
        bsp = std::make_unique<TstkBSPManager>(nullptr, "", base + "data/sh/bsp", base + "data/sz/bsp", "");
        sh = std::make_unique<TClientFileManater>(MARKET_SH, TClientStorePaths::ForMarket(MARKET_SH, base));
        sz = std::make_unique<TClientFileManater>(MARKET_SZ, TClientStorePaths::ForMarket(MARKET_SZ, base));
        plate = std::make_unique<TPlateFileManater>(base + "data/other");
    }
    TReplyStores stores() const { return {sh.get(), sz.get(), plate.get(), cq.get(), bsp.get()}; }

    std::unique_ptr<TstkCQManager> cq;
    std::unique_ptr<TstkBSPManager> bsp;
    std::unique_ptr<TClientFileManater> sh, sz;
    std::unique_ptr<TPlateFileManater> plate;
};

// Touches what it is handed, and checks that sector names written into an ini read back as the
// same names.
class Sink : public IReplySink {
public:
    void LoginRefused(uint8_t, std::string_view AText) override { FSum += AText.size(); }
    void LoginKickedOff() override {}
    void LoginAccepted(int32_t AUserLevel) override { FSum += uint32_t(AUserLevel); }
    void SQLLoginComplete() override {}
    void DeliverReply(int32_t, int32_t, const char* AText, int ALen) override {
        if (AText[ALen] != '\0' || std::strlen(AText) != size_t(ALen)) __builtin_trap();
    }
    void WriteReplyCache(const std::string& AName, const uint8_t* APacket, uint32_t ALen) override {
        if (!IsReplyCacheName(AName) || ALen < 15 || APacket[0] != 0xF0) __builtin_trap();
    }
    void DetailChanged(const TstkDetailRec& ARec, uint8_t) override { FSum += uint8_t(ARec.Code.Data[0]); }
    void QuoteArrived(const char* ACode, uint8_t) override { FSum += std::strlen(ACode); }
    void IlvoDayArrived(const char* ACode, uint8_t) override { FSum += std::strlen(ACode); }
    void BSPChanged(const char* ACode, uint8_t) override { FSum += std::strlen(ACode); }
    void PoolQuotesArrived() override {}
    void CodeListChanged(uint8_t, const TstkCodeNameEx* ARecords, int ACount) override {
        for (int i = 0; i < ACount; ++i) FSum += uint8_t(ARecords[i].Code.Data[5]);
    }
    void PlateMembers(const std::string& APlateCode, int ACount,
                      const std::vector<std::string>& AMembers) override {
        TMemIniFile ini;
        WritePlateMembers(ini, APlateCode, ACount, AMembers);
        TMemIniFile back;
        back.SetText(ini.GetText());
        if (back.ReadInteger("PlateIndex", APlateCode, -1) != ACount ||
            back.ReadSection(APlateCode).size() != AMembers.size())
            __builtin_trap();
    }
    void ChartQuotes() override {}
    void ChartDayBars(TClientFileManater&, const std::string& ACode) override { FSum += ACode.size(); }
    void ChartDayDetail(const TDayDetailData& AData) override {
        for (int i = 0; i < AData.Count; ++i) FSum += AData.Details[i].Time;
    }
    void ChartKLineData() override {}
    void Log(std::string_view AText) override { FSum += AText.size(); }

    uint64_t FSum = 0;
};

// A written code table always matches its header.
void checkCodeTable(const TClientFileManater& AStore) {
    const TBufferFile_CodeNameEx* f = AStore.CodeName();
    if (const TstkDataHeaderFull* h = f->Head())
        if (h->Len == h->Count * sizeof(TstkCodeNameEx) && f->MappedSize() != 149 + h->Len) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<Scratch> scratch;
    static unsigned runs = 0;
    if (!scratch || ++runs % 512 == 0) {
        scratch.reset();
        scratch = std::make_unique<Scratch>();
    }
    if (size == 0) return 0;
    Sink sink;
    TReplyDispatcher dispatcher(scratch->stores(), sink);
    if (data[0] & 0x80) {
        dispatcher.Dispatch(data + 1, uint32_t(size - 1));
    } else {
        const uint16_t cmd = kCommands[data[0] % std::size(kCommands)];
        const uint8_t tag = size > 1 ? data[1] : 0;
        const size_t bodyLen = size > 2 ? size - 2 : 0;
        std::vector<uint8_t> p(15 + bodyLen);
        const uint32_t length = uint32_t(p.size()), check = 2u + cmd + tag;
        p[0] = p[1] = 0xF0;
        std::memcpy(&p[2], &length, 4);
        std::memcpy(&p[7], &check, 4);
        p[11] = 2;
        std::memcpy(&p[12], &cmd, 2);
        p[14] = tag;
        if (bodyLen) std::memcpy(&p[15], data + 2, bodyLen);
        dispatcher.Dispatch(p.data(), length);
    }
    g_touched = sink.FSum;
    checkCodeTable(*scratch->sh);
    checkCodeTable(*scratch->sz);
    return 0;
}
