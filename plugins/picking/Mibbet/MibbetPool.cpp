#include "MibbetPool.h"

#include "JMWProtocol_V1_Text.h"

std::vector<TMibbetPoolRecord> MibbetPoolRecords(std::u16string_view AText) {
    static constexpr std::u16string_view kPair = u"\u0413\u0395";
    std::vector<TMibbetPoolRecord> out;
    size_t start = 0;
    for (size_t pos = AText.find(kPair); pos != std::u16string_view::npos; pos = AText.find(kPair, start)) {
        TMibbetPoolRecord r;
        r.Start = start;
        r.Pos = pos;
        r.Text = AText.substr(start, pos + kPair.size() - start);
        r.Code = GetDataByIndex(r.Text, 0);
        r.Market = GetDataByIndex(r.Text, 1, 0);
        r.BDate = GetDataByIndex(r.Text, 2, 0);
        r.Rise = GetDataByIndex(r.Text, 3, 0.0);
        out.push_back(std::move(r));
        start = pos + kPair.size();
    }
    return out;
}
