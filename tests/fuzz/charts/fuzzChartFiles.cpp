// The chart core's readers of outside bytes and its series over whatever bars a file holds.
// The first byte picks what the rest is:
//   0: the other vendor's ex-rights file;
//   1: the other vendor's day file, compact: stock count and block count (int32 each), index
//      entries, then block data (placed at the file's index and data positions);
//   2: a buy/sell-point file of the store;
//   3: day bars (28-byte records) through every period, ex-rights mode and series.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "DZHDefine.h"
#include "stkGoldSeries.h"
#include "stkIndicators.h"
#include "stkKLineDataSource.h"
#include "stkKLineStore.h"
#include "stkStoreSeries.h"

namespace {

// Builds a day file in memory from a short input and reads every code it yields. The input needs 8
// bytes for the two counts; what follows is split into index entries and block data, so the fuzzer
// need not spend bytes on the gap between the file's fixed positions.
void dayImage(std::span<const uint8_t> in) {
    if (in.size() < 8) return;
    int32_t count, blocks;
    std::memcpy(&count, in.data(), 4);
    std::memcpy(&blocks, in.data() + 4, 4);
    in = in.subspan(8);
    // The clamp keeps a negative count from becoming a huge size_t and bounds the copy into img,
    // which has no check of its own. A count of -5 takes no index bytes and 100 takes at most 64
    // entries; the rest becomes block data.
    const size_t indexBytes =
        std::min(in.size(), size_t(std::max(0, std::min(count, 64))) * sizeof(TDZHIndexRec));
    std::vector<uint8_t> img(size_t(DZH_POS_STOCKDATA), 0xFF);
    // The header carries the count as given, not the clamped one, so the reader also meets counts
    // that its index does not back. Index slots the input does not fill keep their 0xFF bytes.
    const int32_t head[3] = {count, DZH_POS_STOCKDATA, blocks};
    std::memcpy(img.data() + 12, head, sizeof head);
    std::memcpy(img.data() + DZH_POS_STOCKINDEX, in.data(), indexBytes);
    // img is exactly DZH_POS_STOCKDATA bytes long here, so appending puts the block data at the
    // position the header names.
    img.insert(img.end(), in.begin() + std::ptrdiff_t(indexBytes), in.end());
    TDZHMemMap m;
    m.Load(img);
    std::vector<TDZHDayData> recs;
    for (const std::string& code : m.Codes()) {
        m.ReadStockData(code, recs);
        TDZHDayData last;
        m.GetLastStockData(code, last);
        m.GetBlockPos(code, 300);
    }
}

// Only whole records are used: 60 bytes give two 28-byte bars and the last 4 bytes are dropped. No
// bars at all is a valid case and still runs every series.
void bars(std::span<const uint8_t> in) {
    std::vector<TstkDayRec> b(in.size() / sizeof(TstkDayRec));
    if (!b.empty()) std::memcpy(static_cast<void*>(b.data()), in.data(), b.size() * sizeof(TstkDayRec));
    std::vector<TstkCQData> ev;
    // Takes bars 0, 2 and 4 as ex-rights events, so each event falls on the date of a bar. The
    // last bar is never one: three bars give one event, seven give three.
    for (size_t i = 0; i + 1 < b.size() && ev.size() < 3; i += 2)
        ev.push_back({b[i].FDate, b[i].Open.Data, b[i].High.Data, b[i].Low.Data, b[i].Close.Data});
    for (TstkFQType fq : {fqtNone, fqtForward, fqtBackward}) {
        TstkKLineDataSource s;
        s.SetFQType(fq);
        // The conditional yields a temporary, so l is a copy that lives to the end of the loop
        // body, and a default record when there are no bars.
        const TstkDayRec& l = b.empty() ? TstkDayRec{} : b.back();
        s.SetDayRecords(b, l, ev);
        for (int t = dtDay; t <= dtMultiDay; ++t) {
            s.SetDataType(TstkDayDataType(t));
            s.SetLastRec(
                TstkDayRec::Create(l.FDate, l.Open.Data, l.High.Data, l.Low.Data, l.Close.Data, 1, 1));
            const auto p = s.Bars();
            // This is -1 when there are no bars, and the titles, Range and HHV are then called
            // with it.
            const int last = int(p.size()) - 1;
            float lo = 0, hi = 0;
            const auto v = TstkVolSeries::Calc(p);
            v.Title(last);
            v.Range(0, last, lo, hi);
            TstkAvgLineSeries::Calc(p).Title(last);
            TstkARBRSeries::Calc(p).Title(last);
            TstkBOLLSeries::Calc(p).Title(last);
            TstkCCISeries::Calc(p).Title(last);
            TstkKDSeries::Calc(p).TitleKDJ(last);
            TstkSARSeries::Calc(p);
            // One record per bar with the bar's own date, so this series and the next get input
            // that lines up with p.
            std::vector<TstkMActRec> act(p.size());
            for (size_t i = 0; i < p.size(); ++i)
                act[i] = {p[i].FDate,      p[i].Open.Data,   p[i].High.Data,   p[i].Low.Data,
                          p[i].Close.Data, p[i].Volume.Data, p[i].Amount.Data, 0};
            TstkMActDaySeries::Calc(p, act);
            std::vector<TstkIlvoDataDay> ivd(p.size());
            for (size_t i = 0; i < p.size(); ++i)
                ivd[i] = TstkIlvoDataDay::Create(p[i].FDate, 0, 0, p[i].Open.Data, p[i].Close.Data);
            TstkIlvoDaySeries::Calc(p, ivd).Title(last);
            TstkKLineDataSource::TVisibleExtremes x;
            s.VisibleExtremes(x);
            s.HHV(fnHigh, 9, last);
        }
        // Runs once per ex-rights mode, after the periods, on the source's raw day bars rather
        // than on p.
        TstkGoldSeries::Calc(s.RawDayBars(), s.FQData());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    // The remainder gives every first byte a case, for example 7 picks the day bars.
    switch (data[0] % 4) {
        case 0: {
            TCQDataList l;
            l.LoadFromBytes(rest);
            for (int i = 0; i < l.Count(); ++i) ToChartEvents(l.GetDatas(i));
            break;
        }
        case 1:
            dayImage(rest);
            break;
        case 2: {
            std::vector<TstkBuySellPointRec> recs;
            ParseBuySellPointFile(rest, recs);
            break;
        }
        case 3:
            bars(rest);
            break;
    }
    return 0;
}
