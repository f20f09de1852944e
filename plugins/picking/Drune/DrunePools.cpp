/*
 * Sorts parsed pool rows into numbered pools, refreshes their gains from stored quotes, and
 * derives the lists that the windows show. DruneFillPools comes first; the code list, the quote
 * request, the recompute and the two hand-overs all read what it stored. The hand-overs copy
 * records, so later changes to the pools do not reach a window until the next hand-over. The
 * predicates near the end decide which copied rows a view shows. The functions keep no state of
 * their own and take no lock.
 */
#include "DrunePools.h"

#include <algorithm>
#include <cstring>

#include "JMWProtocol_V1_Text.h"
#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Requests.h"

// Collects into a fresh set and swaps it in at the end, so the old pools remain whole while
// parsing runs. A reply without usable rows therefore leaves the pools empty.
TDrunePoolFill DruneFillPools(TDrunePools& APools, std::u16string_view AReply, IDruneStore* AStore,
                              std::string* ARefusal) {
    TDrunePools next;
    std::array<bool, C_DRUNE_POOLS> named{};
    TDrunePoolFill result;
    TReplyRowReader reader(AReply);
    std::u16string_view row;
    while (reader.Next(row)) {
        TDrunePoolReplyRow r;
        DruneParsePoolRow(AStore, &r, row);
        // The pool number comes from the reply and becomes an array index, so it is checked first;
        // a row outside the range is counted and dropped.
        if (r.Pool < 0 || r.Pool >= C_DRUNE_POOLS) {
            ++result.Skipped;
            continue;
        }
        const auto i = size_t(r.Pool);
        // The first row of a pool sets its caption and date; those of later rows are ignored.
        if (!named[i]) {
            named[i] = true;
            next.Captions[i] = r.Caption;
            next.Dates[i] = r.PoolDate;
        }
        next.DS[i].push_back(r.Rec);
        ++result.Placed;
    }
    if (ARefusal) *ARefusal = reader.Describe("picker pools");
    APools = std::move(next);
    return result;
}

std::vector<std::string> DrunePoolCodeList(const TDrunePools& APools) {
    std::vector<std::string> list;
    DrunePoolCodes(APools, list);
    return list;
}

uint32_t DrunePoolQuotePacket(const std::vector<TDrunePoolRec>& APool, std::span<uint8_t> ABuff) {
    constexpr size_t kEntry = sizeof(TjmwRequest_Drune_HQ::THQ);
    // Head, count and the pad byte, then the entries the buffer has room for.
    const size_t room =
        ABuff.size() > C_PACKAGE_HEAD_SIZE + 3 ? (ABuff.size() - C_PACKAGE_HEAD_SIZE - 3) / kEntry : 0;
    // Keeps the entry count within 16 bits.
    const size_t most = std::min<size_t>(room, 0xFFFF);
    TjmwDruneHQWriter w = TjmwPackFromClient::Drune_HQ_Begin(ABuff);
    for (const TDrunePoolRec& r : APool) {
        if (r.Market != MARKET_SH && r.Market != MARKET_SZ) continue;
        // Stocks beyond the room are left out without notice; the packet holds the first ones in
        // pool order.
        if (w.Count() >= most) break;
        w.AddStock(r.Market, r.Code.View());
    }
    // Nothing to ask for: the buffer was begun but holds no packet to send.
    if (w.Count() == 0) return 0;
    return TjmwPackFromClient::Drune_HQ_End(ABuff, TjmwPackageOptions{3});
}

// Returns a pointer into APools, not a copy, and null for an index out of range.
const std::vector<TDrunePoolRec>* DrunePool(const TDrunePools& APools, int AIndex) {
    return AIndex >= 0 && AIndex < C_DRUNE_POOLS ? &APools.DS[size_t(AIndex)] : nullptr;
}

bool DrunePoolHas(const TDrunePools& APools, std::string_view ACode) {
    // Cuts the code at its first NUL. Without one, find returns npos and min falls back to the
    // full length.
    const std::string_view code = ACode.substr(0, std::min(ACode.find('\0'), ACode.size()));
    for (const TDrunePoolRec& r : APools.DS[4])
        if (r.Code.View() == code) return true;
    return false;
}

// Pool 0 is left out. Entries already in AList count as duplicates too, and first-seen order is
// kept.
void DrunePoolCodes(const TDrunePools& APools, std::vector<std::string>& AList) {
    for (int i = 1; i < C_DRUNE_POOLS; ++i)
        for (const TDrunePoolRec& r : APools.DS[size_t(i)]) {
            const std::string market = r.Market.ToString();
            if (market.empty()) continue;
            std::string text = market + std::string(r.Code.View());
            if (std::find(AList.begin(), AList.end(), text) == AList.end()) AList.push_back(std::move(text));
        }
}

// Rows without a usable quote keep gains of 0 and so sort between risers and fallers. A pick price
// of 10 with close 10.5 and previous close 10 gives 5 for both gains. The flag is tested before
// each pool and again after its sort, so no callback follows once a stop is seen.
void DruneRecompute(TDrunePools& APools, IDruneStore* AStore, const std::atomic<bool>* ATerm,
                    const std::function<void(int)>& AChanged) {
    auto closing = [&] { return ATerm && ATerm->load(); };
    for (int i = 0; i < C_DRUNE_POOLS && !closing(); ++i) {
        std::vector<TDrunePoolRec>& pool = APools.DS[size_t(i)];
        for (TDrunePoolRec& r : pool) {
            r.LJRise = 0;
            r.NowRise = 0;
            if (r.Market != MARKET_SH && r.Market != MARKET_SZ) continue;
            TstkDetailClientRec q;
            if (!AStore || !AStore->ReadQuote(r.Market, r.Code.View(), q)) continue;
            const double close = q.Close, yclose = q.YClose;
            if (close == 0 || yclose == 0) continue;
            r.LJRise = r.LastPrice == 0 ? 0.0f : float((close - r.LastPrice) * 100 / r.LastPrice);
            r.NowRise = float((close - yclose) * 100 / yclose);
        }
        if (!pool.empty())
            std::stable_sort(pool.begin(), pool.end(), [](const TDrunePoolRec& a, const TDrunePoolRec& b) {
                return a.LJRise > b.LJRise;
            });
        if (closing()) return;
        if (AChanged) AChanged(i);
    }
}

// Rebuilds both side lists from DS1, measured with YClose rather than Close. A row without a quote
// or with a zero pick price goes to neither list.
void DruneRecheck(TDrunePickerLists& ALists, IDruneStore* AStore) {
    ALists.DS_Remove.clear();
    ALists.DS_LH.clear();
    for (const TDruneListRec& r : ALists.DS1) {
        if (r.Market != MARKET_SH && r.Market != MARKET_SZ) continue;
        TstkDetailClientRec q;
        if (!AStore || !AStore->ReadQuote(r.Market, DruneText(r.Code), q) || r.LastPrice == 0) continue;
        const double yclose = q.YClose;
        const double ratio = (yclose - r.LastPrice) / r.LastPrice;
        // The gain is set on a copy; the row in DS1 keeps its old value. A zero YClose would read
        // as a loss of 100 %, which is why the second test below excludes it.
        TDruneListRec copy = r;
        copy.LJRise = float((yclose - r.LastPrice) * 100 / r.LastPrice);
        // The thresholds compare in single precision, as the prices are kept: a close exactly
        // 5 % above the pick price counts as 5 %.
        if (float(ratio) >= 0.05f)
            ALists.DS_LH.push_back(copy);
        else if (float(ratio) <= -0.05f && yclose != 0)
            ALists.DS_Remove.push_back(copy);
    }
}

namespace {

bool Bit(int32_t AMask, int ABit) {
    return (AMask >> ABit) & 1;
}

}  // namespace

// An absent or empty pool returns false with ALists untouched. Otherwise the lists are rebuilt,
// and true is returned even if no row matches.
bool DruneHandOverPicker(const TDrunePools& APools, int AIndex, const TDrunePickerChecks& AChecks,
                         IDruneStore* AStore, TDrunePickerLists& ALists) {
    const std::vector<TDrunePoolRec>* pool = DrunePool(APools, AIndex);
    if (!pool || pool->empty()) return false;
    ALists = {};
    for (const TDrunePoolRec& p : *pool) {
        TDruneListRec r{};
        DruneSetText(r.Code, p.Code.View().substr(0, 6));
        r.Market = p.Market;
        r.LastPrice = p.LastPrice;
        r.LJRise = p.LJRise;
        r.ZLCB = p.ZLCB;
        r.YLW = p.ZLW;
        r.ZCW = p.ZSW;
        // The date is that of the whole pool, not of the row.
        r.TDate = DruneIntToDate(APools.Dates[size_t(AIndex)]);
        // The flags are bits of Sort, lowest first: a value of 10 has bits 1 and 3 set, which
        // gives Sort2 and Sort4.
        r.Sort1 = Bit(p.Sort, 0);
        r.Sort2 = Bit(p.Sort, 1);
        r.Sort3 = Bit(p.Sort, 2);
        r.Sort4 = Bit(p.Sort, 3);
        r.Sort5 = Bit(p.Sort, 4);
        r.Sort6 = Bit(p.Sort, 5);
        // A row needs at least one ticked criterion. With nothing ticked no row is taken, unlike
        // the two Passes functions below, which then let all rows through.
        const bool matches = (AChecks.Chk2 && r.Sort2) || (AChecks.Chk4 && r.Sort4) ||
                             (AChecks.Chk5 && r.Sort5) || (AChecks.Chk6 && r.Sort6) ||
                             (AChecks.Chk1 && r.Sort1) || (AChecks.Chk3 && r.Sort3);
        if (!matches) continue;
        r.SortText = DruneSortText(r, true);
        DruneSetText(r.Name, DruneNameOf(AStore, r.Market, DruneText(r.Code)));
        if ((r.Sort1 && AChecks.Chk1) || (AChecks.Chk3 && r.Sort3))
            ALists.DS_Select.push_back(r);
        else
            ALists.DS1.push_back(r);
        // Independent of the split above, so a strong mover is in two lists. A gain of exactly 5
        // goes to neither side list here, whereas DruneRecheck counts it.
        if (r.LJRise > 5)
            ALists.DS_LH.push_back(r);
        else if (r.LJRise < -5)
            ALists.DS_Remove.push_back(r);
    }
    return true;
}

bool DruneHandOverThreePools(const TDrunePools& APools, int AIndex, IDruneStore* AStore,
                             TDruneThreePools& ALists) {
    const std::vector<TDrunePoolRec>* pool = DrunePool(APools, AIndex);
    if (!pool || pool->empty()) return false;
    // Cleared only after the pool is known to have rows, so a refused hand-over leaves the
    // caller's lists as they were.
    for (auto& p : ALists)
        for (auto& l : p) l.clear();
    for (const TDrunePoolRec& p : *pool) {
        TDruneList2Rec r{};
        r.Code = p.Code;
        r.Market = p.Market;
        r.TDate = p.TDate;
        r.LastPrice = p.LastPrice;
        r.LJRise = p.LJRise;
        r.ZLW = p.ZLW;
        r.ZSW = p.ZSW;
        r.ZLCB = p.ZLCB;
        r.Sort = p.Sort;
        r.Sort1 = p.Sort1;
        r.Sort2 = p.Sort2;
        r.Sort3 = p.Sort3;
        r.Sort4 = p.Sort4;
        r.Sort5 = p.Sort5;
        r.Sort6 = p.Sort6;
        std::memcpy(r.Time, p.Time, 5);
        // The copy takes five characters without a terminator, so one is added for the code that
        // reads Time as text.
        r.Time[5] = '\0';
        r.Name.Assign(DruneNameOf(AStore, r.Market, r.Code.View()));
        for (int k = 0; k < 3; ++k) {
            // PoolNo is a bit mask, so one stock can belong to several pools: 5 puts it in the
            // first and the third.
            if (!Bit(p.PoolNo, k)) continue;
            auto& lists = ALists[size_t(k)];
            if (r.LJRise > 5)
                lists[1].push_back(r);
            else if (r.LJRise < -5)
                lists[2].push_back(r);
            // The main list takes each row of the pool; the side lists hold extra copies of the
            // strong movers.
            lists[0].push_back(r);
        }
    }
    return true;
}

// Returns false before touching ARows whenever the quote or the bars are missing or zero.
bool DruneIndexFilter(std::vector<TDruneSYRec>& ARows, IDruneStore* AStore) {
    TstkDetailClientRec q;
    if (!AStore || !AStore->ReadQuote(MARKET_SH, "000001", q)) return false;
    std::vector<TDruneSYRec> kept;
    std::vector<TstkDayRec> bars;
    if (!AStore->ReadDayBars(MARKET_SH, "000001", bars)) return false;
    // Bars N-5 and N-7 must exist; with fewer the rows stay unfiltered.
    const size_t n = bars.size();
    if (n < 7) return false;
    const double close = q.Close;
    // With exactly 7 bars these are elements 2 and 0, the lowest the length test allows.
    const double c5 = bars[n - 5].Close, c7 = bars[n - 7].Close;
    if (c5 == 0 || c7 == 0) return false;
    TDruneSYRec index{};
    index.Code.Assign("000001");
    index.Mkt = MARKET_SH;
    index.Name.Assign(std::string_view("\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD"));  // 上证指数 in GBK
    index.Date = DruneIntToDate(int(bars[n - 7].FDate));
    index.D3 = float((close - c5) * 100 / c5);
    index.D5 = float((close - c7) * 100 / c7);
    // With a close of 3150 and c7 of 3000 the index has D5 = 5, so only rows above 5 stay; an
    // equal one goes.
    std::erase_if(ARows, [&](const TDruneSYRec& r) { return !(r.D5 > index.D5); });
    // Inserted after the erase, because the index does not beat itself and would be removed.
    ARows.insert(ARows.begin(), index);
    return true;
}

// Each ticked box must be met, so more ticks show fewer rows.
bool DrunePickerMainPasses(const TDruneListRec& ARec, const TDrunePickerChecks& AChecks) {
    return (!AChecks.Chk2 || ARec.Sort2) && (!AChecks.Chk4 || ARec.Sort4) && (!AChecks.Chk5 || ARec.Sort5) &&
           (!AChecks.Chk6 || ARec.Sort6);
}

bool DrunePickerSelectPasses(const TDruneListRec& ARec, const TDrunePickerChecks& AChecks) {
    return (!AChecks.Chk1 || ARec.Sort1) && (!AChecks.Chk3 || ARec.Sort3);
}

// One met criterion is enough, so more ticks show more rows. Bits above the six flags are ignored;
// a mask of 24 passes rows with Sort4 or Sort5.
bool DruneThreePoolPasses(const TDruneList2Rec& ARec, int ASortMask) {
    if ((ASortMask & 0x3F) == 0) return true;
    // The order must follow the bit numbers that SortMask sets.
    const bool flags[6] = {ARec.Sort1, ARec.Sort2, ARec.Sort3, ARec.Sort4, ARec.Sort5, ARec.Sort6};
    for (int k = 0; k < 6; ++k)
        if (Bit(ASortMask, k) && flags[k]) return true;
    return false;
}

// Returns whether the pool changed, while AAdded tells a new entry from a replaced one. The same
// stock with the same date is refused; with another date its row is overwritten in place. The side
// lists take new entries only.
bool DruneAddToMyPool(std::vector<TDruneListRec>& ADS2, std::vector<TDruneListRec>& ALHB2,
                      std::vector<TDruneListRec>& ARemove2, const TDruneListRec& ARec, bool* AAdded) {
    if (AAdded) *AAdded = false;
    for (TDruneListRec& r : ADS2) {
        if (std::memcmp(r.Code, ARec.Code, sizeof r.Code) != 0 || r.Market != ARec.Market) continue;
        if (r.TDate == ARec.TDate) return false;
        r = ARec;
        return true;
    }
    ADS2.push_back(ARec);
    if (AAdded) *AAdded = true;
    if (ARec.LJRise > 5)
        ALHB2.push_back(ARec);
    else if (ARec.LJRise < -5)
        ARemove2.push_back(ARec);
    return true;
}
