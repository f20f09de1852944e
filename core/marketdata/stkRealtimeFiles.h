#pragma once
// The realtime record files of a market, one record per stock in the order of the market's code
// list: code table, quotes, minute bars, big-order totals and big-order minutes (plus the
// server's quote file and the share-capital kind). Each is a buffer file (stkBufferFiles.h) that
// adds where the code lies in its record, which quick-index pointer it owns and its FileType.
//
// Minute slots: 257 per record, 0 to 254 used, numbered from 09:15 (see DateTimeToIndex); this
// differs from the 0 to 240 trading-minute index of the charts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stkBufferFiles.h"

// ---- code table ------------------------------------------------------------------------------

class TBufferFile_CodeNameEx : public TBufferFileHQ<TstkCodeNameEx> {
public:
    using TBufferFileHQ::TBufferFileHQ;
    static constexpr uint32_t KFileType = 2;

    std::string GetCodeByIndex(int Index) const override { return CodeAt(Index, &TstkCodeNameEx::Code); }
    int GetIndexPointer() const override { return qiCodeName; }
    uint32_t HeadFileType() const noexcept override { return KFileType; }

    // Position of the first mapped record whose code text is ACode exactly; -1 when none (a
    // linear search, for stepping through the list).
    int IndexOf(std::string_view ACode) const;
};

// ---- quotes ----------------------------------------------------------------------------------

// Quote files keep the previous quotes beside the buffer (the server-side feed compares them).
template <class T>
class TBufferFileDetailBase : public TBufferFileHQ<T> {
public:
    using TBufferFileHQ<T>::TBufferFileHQ;

    // The buffer's, then the previous-quote array takes the same length.
    void SetRecordCount(int ACount) override {
        TBufferFileHQ<T>::SetRecordCount(ACount);
        FPrevBuff.resize(this->FBuff.size());
    }
    // Head.Len bytes of the mapped records (from Head.DataPos) into the previous quotes, at most
    // the array's size and what the view holds.
    void BackupBuffer() {
        const TstkDataHeaderFull* h = this->Head();
        if (!h) return;
        const uint64_t pos = h->DataPos, size = this->MappedSize();
        if (pos >= size) return;
        uint64_t len = h->Len;
        len = std::min({len, uint64_t(FPrevBuff.size()) * sizeof(T), size - pos});
        if (len != 0) std::memcpy(static_cast<void*>(FPrevBuff.data()), this->Data() + pos, size_t(len));
    }
    void ResetBackupBuffer() { std::fill(FPrevBuff.begin(), FPrevBuff.end(), T{}); }
    std::span<const T> PrevBuff() const noexcept { return FPrevBuff; }
    int GetIndexPointer() const override { return qiDetail; }
    static constexpr uint32_t KFileType = 3;
    uint32_t HeadFileType() const noexcept override { return KFileType; }

protected:
    std::vector<T> FPrevBuff;
};

// The terminal's quotes (code at byte 9, after date, time and the closed flag).
class TBufferFile_ClientDetail : public TBufferFileDetailBase<TstkDetailClientRec> {
public:
    TBufferFile_ClientDetail(uint8_t AMarketID, const std::string& AFile)
        : TBufferFileDetailBase(AMarketID, AFile) {}
    // ADayPath is not used.
    TBufferFile_ClientDetail(uint8_t AMarketID, const std::string& ADayPath, const std::string& AFile)
        : TBufferFileDetailBase(AMarketID, AFile) {}
    std::string GetCodeByIndex(int Index) const override { return CodeAt(Index, &TstkDetailClientRec::Code); }
};

// The server's quotes (code at byte 0).
class TBufferFile_Detail : public TBufferFileDetailBase<TstkDetailRec> {
public:
    using TBufferFileDetailBase::TBufferFileDetailBase;
    std::string GetCodeByIndex(int Index) const override { return CodeAt(Index, &TstkDetailRec::Code); }
};

// ---- minutes ---------------------------------------------------------------------------------

// The slot of a time of day hhnnss (seconds ignored): -1 before 09:15, 0 to 134 from 09:15 to
// 11:29, 134 over the midday break, 135 to 254 from 13:00 to 14:59, 254 from 15:00 on.
int MinuteSlotOfTime(uint32_t ATime) noexcept;
// The HourMinute kept in that slot: the end of the minute, hhnn (1130 for slot 134, 1500 for 254).
uint16_t MinuteSlotHourMinute(int ASlot, uint32_t ATime) noexcept;

// The two minute kinds: codes written alone, one slot of every record written at a time.
template <class T>
class TBufferFileMinuteBase : public TBufferFileHQ<T> {
    using Base = TBufferFileHQ<T>;

public:
    using Base::Base;
    using Base::ReadBuffer;
    using Base::WriteBuffer;
    using TSlot = std::remove_cvref_t<decltype(T{}.Data[0])>;
    static constexpr uint32_t SlotSize = sizeof(TSlot);
    static constexpr uint32_t SlotsOffset = offsetof(T, Data);
    static constexpr uint32_t KFileType = 4;

    static int DateTimeToIndex(uint32_t ATime) noexcept { return MinuteSlotOfTime(ATime); }

    std::string GetCodeByIndex(int Index) const override { return this->CodeAt(Index, &T::Code); }
    uint32_t HeadFileType() const noexcept override { return KFileType; }
    bool LenIsKept() const noexcept override { return false; }

    // The family's Init; for ASize 0 the buffer's records are then loaded from byte 149 whatever
    // Len says (the buffer never holds more records than the view).
    bool Init(uint32_t ASize) override {
        const bool result = Base::Init(ASize);
        if (ASize == 0 && !this->FBuff.empty()) {
            const uint64_t len = this->BuffLength();
            if (Base::HeadSize + len <= this->MappedSize())
                std::memcpy(static_cast<void*>(this->FBuff.data()), this->Data() + Base::HeadSize,
                            size_t(len));
        }
        return result;
    }

    // Minute slot AIndex of every buffered record into the file (nothing for a slot outside
    // 0 .. 256). Records that the view does not hold are skipped.
    void WriteBuffer(int AIndex) {
        if (AIndex < 0 || AIndex >= MINUTE_SLOT_COUNT) return;
        for (int i = 0; i < this->RecordCount(); ++i) {
            T* rec = this->GetRecords(i);
            if (!rec) break;
            std::memcpy(static_cast<void*>(&rec->Data[AIndex]), &this->FBuff[i].Data[AIndex], SlotSize);
            WriteExtras(*rec, this->FBuff[i]);
        }
        storecrash::ReachedFile(this->FFileName, "records");
    }

    // Only the codes of the buffer into the file (recreated at the buffer's size when its size
    // differs; the slots keep what they held otherwise), then the index.
    void WriteCode() {
        this->CheckSize();
        this->FNeedRebuildIndex = true;
        for (int i = 0; i < this->RecordCount(); ++i) {
            T* rec = this->GetRecords(i);
            if (!rec) break;
            rec->Code = this->FBuff[i].Code;
        }
        storecrash::ReachedFile(this->FFileName, "records");
        this->BuildIndex(false);
    }

    // Mapped record AIndex into ABuf; False when it does not lie in the view.
    bool ReadBuffer(int AIndex, T& ABuf) const {
        const T* rec = this->GetRecords(AIndex);
        if (!rec) return false;
        ABuf = *rec;
        return true;
    }

protected:
    virtual void WriteExtras(T& AMapped, const T& ABuffered) {}

    // Buffered record Index's slot for ATime, with its HourMinute; null when ATime has no slot
    // or Index is not a buffered record.
    TSlot* SlotFor(int Index, uint32_t ATime, uint16_t& AHourMinute) {
        const int slot = MinuteSlotOfTime(ATime);
        if (slot < 0 || Index < 0 || Index >= this->RecordCount()) return nullptr;
        AHourMinute = MinuteSlotHourMinute(slot, ATime);
        return &this->FBuff[Index].Data[slot];
    }
};

class TBufferFile_MinuteKData : public TBufferFileMinuteBase<TstkMinuteDatas> {
public:
    using TBufferFileMinuteBase::TBufferFileMinuteBase;
    int GetIndexPointer() const override { return qiMinute; }

    // Folds one price into buffered record Index (the buffer only): the first price of a minute
    // opens it (the 09:25 call auction from AOpen), later ones widen High and Low; Close, Volume
    // and Amount always take the latest. Times before 09:15 are ignored.
    virtual void UpdateMinuteData(int Index, uint32_t ADate, uint32_t ATime, float AOpen, float AHigh,
                                  float ALow, float AClose, float AVolume, float AAmount, bool IsClosed);
};

class TBufferFile_IlvoDataMinute : public TBufferFileMinuteBase<TstkIlvoDataMinuteDatas> {
public:
    using TBufferFileMinuteBase::TBufferFileMinuteBase;
    int GetIndexPointer() const override { return qiIlvoDataMinute; }

    // Slot of Head.Time; -1 without a header.
    int GetCurrentIndex() const noexcept;
    // Adds one minute of big-order amounts to buffered record Index: to its day totals, and to
    // the slot of ATime (replacing it when the slot holds another minute). ACode is not used.
    void UpdateMinuteData(int Index, uint32_t ATime, std::string_view ACode,
                          const TstkIlvoDataMinuteDetail& ADetailData);

protected:
    // The day totals go out with every slot.
    void WriteExtras(TstkIlvoDataMinuteDatas& AMapped, const TstkIlvoDataMinuteDatas& ABuffered) override;
};

// ---- big-order totals ------------------------------------------------------------------------

// Records are written one by one with WriteRecordBufferByCode.
class TBufferFile_IlvoDetail : public TBufferFileHQ<TstkIlvoRealtime> {
public:
    using TBufferFileHQ::TBufferFileHQ;
    static constexpr uint32_t KFileType = 22;
    std::string GetCodeByIndex(int Index) const override { return CodeAt(Index, &TstkIlvoRealtime::Code); }
    int GetIndexPointer() const override { return qiIlvoDetail; }
    uint32_t HeadFileType() const noexcept override { return KFileType; }
};

// ---- share capital (no file is created with it) ----------------------------------------------

class TBufferFile_StockInfo : public TBufferFileHQ<TstkStockInfo> {
public:
    using TBufferFileHQ::TBufferFileHQ;
    static constexpr uint32_t KFileType = 10;
    std::string GetCodeByIndex(int Index) const override { return CodeAt(Index, &TstkStockInfo::Code); }
    int GetIndexPointer() const override { return NoIndexField; }
    bool BuildIndex(bool ABulidNow) override { return false; }
    uint32_t HeadFileType() const noexcept override { return KFileType; }
    void UpdateInfo(const TstkStockInfo& AInfo) {}
};
