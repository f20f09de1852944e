/*
 * Turns a time of day into a minute slot and folds incoming prices and big-order amounts into that
 * slot of a buffered record; it also searches the mapped code table. Both update methods get slot
 * and minute label from SlotFor, and the label decides whether the slot is started afresh or
 * continued. They change the buffer alone, so the mapped file shows nothing until the buffer is
 * written out.
 */
#include "stkRealtimeFiles.h"

#include <cstddef>

// Where each kind's code lies; the quick index and GetCodeByIndex rely on it.
static_assert(offsetof(TstkCodeNameEx, Code) == 0);
static_assert(offsetof(TstkDetailClientRec, Code) == 9);
static_assert(offsetof(TstkDetailRec, Code) == 0);
static_assert(offsetof(TstkMinuteDatas, Code) == 0 && offsetof(TstkMinuteDatas, Data) == 10);
static_assert(offsetof(TstkIlvoDataMinuteDatas, Code) == 0 &&
              offsetof(TstkIlvoDataMinuteDatas, BigBuy) == 10 &&
              offsetof(TstkIlvoDataMinuteDatas, Data) == 26);
static_assert(offsetof(TstkIlvoRealtime, Code) == 8);
static_assert(offsetof(TstkStockInfo, Code) == 0);
static_assert(TBufferFile_MinuteKData::SlotSize == 26 && TBufferFile_IlvoDataMinute::SlotSize == 22);

// ---- code table ------------------------------------------------------------------------------

int TBufferFile_CodeNameEx::IndexOf(std::string_view ACode) const {
    const TstkDataHeaderFull* h = Head();
    if (!h) return -1;
    const uint64_t count = h->Count;
    for (uint64_t i = 0; i < count && i <= uint64_t(INT32_MAX); ++i) {
        // The view may hold fewer records than the header counts, so a null record ends the
        // search.
        const TstkCodeNameEx* rec = GetRecords(static_cast<int>(i));
        if (!rec) break;
        if (bufferfile::codeText(rec->Code) == ACode) return static_cast<int>(i);
    }
    return -1;
}

// ---- minutes ---------------------------------------------------------------------------------

int MinuteSlotOfTime(uint32_t ATime) noexcept {
    const int m = static_cast<int>(ATime / 10000) * 60 + static_cast<int>(ATime / 100 % 100);
    if (m < 9 * 60 + 15) return -1;
    // 09:30 is minute 570 and gives slot 15; 11:29 is 689 and gives 134, the slot that the midday
    // break then shares. 13:00 is 780 and gives 135.
    if (m < 11 * 60 + 30) return m - 555;
    if (m < 13 * 60) return 134;
    if (m < 15 * 60) return m - 645;
    return 254;
}

uint16_t MinuteSlotHourMinute(int ASlot, uint32_t ATime) noexcept {
    // The fixed labels come first because many times share these two slots: 12:15 would otherwise
    // be labelled 1216. Elsewhere 10:15 gives 1016, and 09:59 rolls over to 1000.
    if (ASlot == 134) return 1130;
    if (ASlot == 254) return 1500;
    const uint32_t hh = ATime / 10000, nn = ATime / 100 % 100;
    return static_cast<uint16_t>(nn == 59 ? (hh + 1) * 100 : hh * 100 + nn + 1);
}

void TBufferFile_MinuteKData::UpdateMinuteData(int Index, uint32_t ADate, uint32_t ATime, float AOpen,
                                               float AHigh, float ALow, float AClose, float AVolume,
                                               float AAmount, bool IsClosed) {
    uint16_t hm = 0;
    TstkMinuteDetail* s = SlotFor(Index, ATime, hm);
    if (!s) return;
    // A label other than hm means the slot does not hold this minute yet, so its old prices are
    // dropped, not widened.
    if (s->HourMinute != hm) {
        s->HourMinute = hm;
        s->Open = MinuteSlotOfTime(ATime) == 10 ? AOpen : AClose;  // 09:25: the opening call auction
        s->High = AClose;
        s->Low = AClose;
    } else {
        if (AClose > s->High) s->High = AClose;
        if (AClose < s->Low) s->Low = AClose;
    }
    s->Close = AClose;
    s->Volume = AVolume;
    s->Amount = AAmount;
}

int TBufferFile_IlvoDataMinute::GetCurrentIndex() const noexcept {
    const TstkDataHeaderFull* h = Head();
    return h ? MinuteSlotOfTime(h->Time) : -1;
}

void TBufferFile_IlvoDataMinute::UpdateMinuteData(int Index, uint32_t ATime, std::string_view ACode,
                                                  const TstkIlvoDataMinuteDetail& ADetailData) {
    uint16_t hm = 0;
    TstkIlvoDataMinuteDetail* s = SlotFor(Index, ATime, hm);
    if (!s) return;
    // SlotFor has already checked Index and ATime, so a rejected call leaves the day totals alone
    // as well.
    TstkIlvoDataMinuteDatas& rec = FBuff[Index];
    rec.BigBuy = rec.BigBuy + ADetailData.BigBuy;
    rec.BigSell = rec.BigSell + ADetailData.BigSell;
    rec.AllBuy = rec.AllBuy + ADetailData.AllBuy;
    rec.AllSell = rec.AllSell + ADetailData.AllSell;
    // Amounts are increments: 100 and then 50 for one minute leave 150 in the slot, and both also
    // reach the totals above. Sending the same amounts twice counts them twice.
    if (s->HourMinute != hm) {
        s->HourMinute = hm;
        s->BigBuy = ADetailData.BigBuy;
        s->BigSell = ADetailData.BigSell;
        s->AllBuy = ADetailData.AllBuy;
        s->AllSell = ADetailData.AllSell;
    } else {
        s->BigBuy = s->BigBuy + ADetailData.BigBuy;
        s->BigSell = s->BigSell + ADetailData.BigSell;
        s->AllBuy = s->AllBuy + ADetailData.AllBuy;
        s->AllSell = s->AllSell + ADetailData.AllSell;
    }
    s->Price = ADetailData.Price;
}

void TBufferFile_IlvoDataMinute::WriteExtras(TstkIlvoDataMinuteDatas& AMapped,
                                             const TstkIlvoDataMinuteDatas& ABuffered) {
    AMapped.BigBuy = ABuffered.BigBuy;
    AMapped.BigSell = ABuffered.BigSell;
    AMapped.AllBuy = ABuffered.AllBuy;
    AMapped.AllSell = ABuffered.AllSell;
}
