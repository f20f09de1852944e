// The money-flow chart's reply through its reader and bar selection: the input is the GBK reply
// (first byte: bit 0 the stocks' form with a market field, the rest the column count). Every row
// read must come from the text, a walk that is not refused reads every row, the chosen bars must
// fit the columns and never overlap, and every height must lie between 3 pixels and the plot.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "IlvoViewRows.h"
#include "JMWProtocol_V1_Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool withMarket = data[0] & 1;
    const int columns = int(data[0] >> 1) - 8;
    const std::u16string text = DecodeReplyText(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string refusal;
    const std::vector<TIlvoRowFields> rows = CutIlvoRows(text, withMarket, &refusal);
    if (rows.size() > text.size() / 2) std::abort();  // each row ends with its own "ГΕ"
    // A clean walk reads every row end; a refused one stops short of the last.
    size_t ends = 0;
    for (char16_t c : text) ends += c == C_ROW_END;
    const bool hasRows = text.find(C_ROW_TAIL) != std::u16string::npos;
    if (refusal.empty() && hasRows && rows.size() != ends) std::abort();
    if (!refusal.empty() && (!hasRows || rows.size() > ends)) std::abort();
    std::vector<double> net;
    double maxAbs = 0;
    for (const auto& r : rows) {
        if (!withMarket && r.Market != 0) std::abort();
        net.push_back(r.Buy - r.Sell);
        maxAbs = std::max(maxAbs, std::fabs(IlvoFlow(net.back())));
    }
    const TIlvoBarSelection s = SelectIlvoBars(net, columns);
    const int n = std::max(0, std::min(columns, int(net.size())));
    const int outBars = s.FirstOut < 0 ? 0 : int(net.size()) - s.FirstOut;
    if (s.LastIn < -1 || s.LastIn >= int(net.size())) std::abort();
    if (s.FirstOut != -1 && (s.FirstOut <= s.LastIn || s.FirstOut >= int(net.size()))) std::abort();
    if (s.InCount() + outBars > n) std::abort();
    for (int ph : {0, 1, 185, 10000})
        for (double v : net) {
            const int h = IlvoBarHeight(v, maxAbs, ph);
            if (h < 3 || (ph >= 3 && h > ph)) std::abort();
        }
    (void)IlvoColumnCount(columns * 7, 50, 50, columns % 5, int(net.size()));
    return 0;
}
