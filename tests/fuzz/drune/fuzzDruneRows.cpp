// The picker's reply rows: the GBK reply walked into rows, each row read by every layout, and
// the index filter over the rows read, with a store that knows a few names and the index; the
// same reply as the five pools' reply, with each pool's quote request and both hand-overs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DrunePools.h"
#include "JMWProtocol_V1_Text.h"

namespace {

class TinyStore : public IDruneStore {
public:
    bool ReadName(uint8_t AMarket, std::string_view ACode, std::string& AName) override {
        if (AMarket != 1 || ACode != "600000") return false;
        AName = "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0";
        return true;
    }
    bool ReadQuote(uint8_t, std::string_view ACode, TstkDetailClientRec& AQuote) override {
        AQuote = TstkDetailClientRec{};
        AQuote.Close = 3000;
        AQuote.YClose = 2990;
        return ACode == "000001";
    }
    bool ReadDayBars(uint8_t, std::string_view, std::vector<TstkDayRec>& ABars) override {
        ABars.assign(8, TstkDayRec::Create(20240101, 2900, 2950, 2880, 2940, 1, 1));
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TinyStore store;
    const std::u16string text = DecodeReplyText(reinterpret_cast<const char*>(data), size);
    TReplyRowReader reader(text);
    std::u16string_view row;
    std::vector<TDruneSYRec> sy;
    while (reader.Next(row)) {
        TDruneListRec a{};
        DruneParseA(&store, &a, row);
        TDruneZSBGRec b;
        DruneParseB(&b, row);
        TDruneSYRec c{};
        DruneParseC(&store, &c, row);
        sy.push_back(c);
        TDruneYXBRec d;
        DruneParseD(&store, &d, row);
        TDruneYXBRec e;
        DruneParseE(&store, &e, row);
        TDrunePanelRow p;
        DruneParsePanelRow(&store, &p, row);
        (void)IntDateMonthDay(p.Date);
    }
    DruneIndexFilter(sy, &store);

    TDrunePools pools;
    std::string refusal;
    DruneFillPools(pools, text, &store, &refusal);
    std::vector<uint8_t> buff(C_DRUNE_HQ_BUFFER);
    const TDrunePickerChecks all{true, true, true, true, true, true};
    for (int i = 0; i < C_DRUNE_POOLS; ++i) {
        (void)DrunePoolQuotePacket(pools.DS[size_t(i)], buff);
        TDrunePickerLists picker;
        DruneHandOverPicker(pools, i, all, &store, picker);
        TDruneThreePools three;
        DruneHandOverThreePools(pools, i, &store, three);
    }
    return 0;
}
