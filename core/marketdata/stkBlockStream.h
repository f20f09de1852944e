#pragma once
// The day bars of many stocks in one block-structured file. The file holds, at fixed offsets,
// the number of stocks (12), the data position P_data (16) and the number of blocks (20); at
// P_index the stocks' index entries in the order they were added; from P_data on blocks of 256
// records. An entry holds the stock's code, its record count and the numbers of its blocks
// (0xFFFF for none): record i lies in block Records[i / 256] at (i % 256) x record size.
//
// The stream reads through pread under its read lock, so readers do not share a file position.
// It is opened for reading and writing unless asked for reading only; a damaged file (counts
// that do not fit the file's layout) is refused when opened, and a read that meets a block the
// file does not hold answers False.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "stkBufferFiles.h"
#include "stkClassBase.h"
#include "stkType.h"

#pragma pack(push, 1)
struct TstkDayIndexRec {
    char StockCode[10];  // 8-bit text, zero-terminated when shorter
    int32_t DayCount;
    uint16_t Records[100];  // block numbers, 0xFFFF for none
};
#pragma pack(pop)
static_assert(sizeof(TstkDayIndexRec) == 214);

// A block file whose header or index does not fit its layout.
class EBlockFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class TIndex, class TData>
class TstkBlockIndexFileStream : public TstkFile {
public:
    static constexpr int RecordsPerBlock = 256;
    static constexpr uint16_t NoBlock = 0xFFFF;
    static constexpr int64_t PosStockCount = 12, PosDataPos = 16, PosBlockCount = 20, HeaderEnd = 24;

    explicit TstkBlockIndexFileStream(std::string AFileName) : TstkFile(std::move(AFileName)) {}
    ~TstkBlockIndexFileStream() override { Close(); }

    // Opens the file (created when missing) with the index at APos_StockIndex and the blocks at
    // APos_StockData. A file shorter than APos_StockData is set up empty (counts 0, P_data
    // written, the index area 0xFF); read only, it is taken as empty and left alone. Then the
    // entries are read and their codes entered (a repeated code keeps its first entry).
    // EBlockFileError for positions that do not fit or a file whose counts do not fit them;
    // the stream's errors when it cannot be opened.
    virtual void Open(int APos_StockIndex, int APos_StockData, bool AReadOnly = false) {
        if (APos_StockIndex < HeaderEnd || APos_StockData < APos_StockIndex)
            throw EBlockFileError("block file positions out of order");
        Close();
        FStockIndexBuffer.clear();
        FStockHashTable.clear();
        FStockCount = 0;
        FLastBlockNum = 0;
        FReadOnly = AReadOnly;
        TstkFile::Open(AReadOnly ? (fmOpenRead | fmShareDenyNone) : (fmOpenReadWrite | fmShareDenyWrite));
        F_POS_STOCKINDEX = APos_StockIndex;
        F_POS_STOCKDATA = APos_StockData;
        try {
            const int64_t size = FFile->Size();
            if (size < F_POS_STOCKDATA) {
                if (!AReadOnly) {
                    const int32_t head[3] = {0, F_POS_STOCKDATA, 0};
                    writeAt(PosStockCount, head, sizeof head);
                    const std::vector<uint8_t> ff(size_t(F_POS_STOCKDATA - F_POS_STOCKINDEX), 0xFF);
                    writeAt(F_POS_STOCKINDEX, ff.data(), ff.size());
                }
                return;
            }
            int32_t head[3];
            if (!readAt(PosStockCount, head, sizeof head))
                throw EBlockFileError("block file header unreadable");
            const int64_t capacity = (F_POS_STOCKDATA - F_POS_STOCKINDEX) / int64_t(sizeof(TIndex));
            if (head[1] != F_POS_STOCKDATA || head[0] < 0 || head[0] > capacity || head[2] < 0 ||
                head[2] > NoBlock)
                throw EBlockFileError("block file header does not fit its layout: " + FFileName);
            FStockIndexBuffer.resize(size_t(head[0]));
            if (head[0] > 0 && !readAt(F_POS_STOCKINDEX, FStockIndexBuffer.data(),
                                       FStockIndexBuffer.size() * sizeof(TIndex)))
                throw EBlockFileError("block file index unreadable: " + FFileName);
            FStockCount = head[0];
            FLastBlockNum = head[2];
            for (int i = 0; i < FStockCount; ++i)
                FStockHashTable.emplace(DoGetCodeFromIndex(FStockIndexBuffer[i]), i);
        } catch (...) {
            Close();
            FStockIndexBuffer.clear();
            FStockHashTable.clear();
            FStockCount = 0;
            throw;
        }
    }

    int StockCount() const noexcept { return FStockCount; }
    int GetLastBlockNo() const noexcept { return FLastBlockNum; }
    static constexpr int GetBlockSize() noexcept { return RecordsPerBlock * int(sizeof(TData)); }
    static constexpr int GetBlockIndex(int Index) noexcept { return Index / RecordsPerBlock; }
    static constexpr int GetRecordOffset(int Index) noexcept {
        return (Index % RecordsPerBlock) * int(sizeof(TData));
    }
    void GetRemainStockLength1(int Index) {}
    // Records one stock can hold: 256 for each block number of an entry.
    int MaxStockRecords() const { return DoGetBlockCapacity() * RecordsPerBlock; }

    // Position of Code's entry; -1 for a code not in the index.
    int GetIndexByStockCode(std::string_view Code) const {
        auto it = FStockHashTable.find(std::string(Code));
        return it == FStockHashTable.end() ? -1 : it->second;
    }
    // Code's entry; std::out_of_range for a code not in the index.
    TIndex* StockHeader(std::string_view Code) {
        const int i = GetIndexByStockCode(Code);
        if (i < 0) throw std::out_of_range("block file: no such stock " + std::string(Code));
        return &FStockIndexBuffer[size_t(i)];
    }
    TIndex* StockHeader(int Index) { return &FStockIndexBuffer.at(size_t(Index)); }

    // A new block at the end of the file; its number is the result - 1.
    int AddBlock() {
        requireWritable();
        if (FLastBlockNum >= NoBlock) throw EBlockFileError("block file full: " + FFileName);
        const int32_t count = FLastBlockNum + 1;
        writeAt(PosBlockCount, &count, sizeof count);
        const uint8_t zero = 0;
        writeAt(int64_t(F_POS_STOCKDATA) + int64_t(count) * GetBlockSize() - 1, &zero, 1);
        FLastBlockNum = count;
        return count;
    }

    // A new entry for Code with room for DataCount records (at least one block). False for a
    // known code, a code or count the entry cannot hold, or a full index area.
    bool AddStock(std::string_view Code, int DataCount) {
        requireWritable();
        if (GetIndexByStockCode(Code) >= 0 || DataCount < 0 || DataCount > MaxStockRecords()) return false;
        if (int64_t(F_POS_STOCKINDEX) + int64_t(FStockCount + 1) * int64_t(sizeof(TIndex)) > F_POS_STOCKDATA)
            return false;
        TIndex entry;
        std::memset(static_cast<void*>(&entry), 0xFF, sizeof entry);
        DoCopyCodeToBuff(Code, entry);
        if (DoGetCodeFromIndex(entry) != Code) return false;  // the entry could not hold it as given
        DoSetCountToIndex(entry, DataCount);
        const int blocks = std::max(1, (DataCount + RecordsPerBlock - 1) / RecordsPerBlock);
        for (int b = 0; b < blocks; ++b) DoSetBlockIDToIndex(entry, b, static_cast<uint16_t>(AddBlock() - 1));
        FStockIndexBuffer.push_back(entry);
        FStockHashTable.emplace(std::string(Code), FStockCount);
        UpdateStockIndex(FStockCount);
        ++FStockCount;
        writeAt(PosStockCount, &FStockCount, sizeof FStockCount);
        return true;
    }

    // Record Index of Code: -1 for a code not in the index; 0 for an index outside 0 .. the
    // stock's count (or past what it can hold); 1 when written. Index = count appends.
    int AddStockData(std::string_view Code, int Index, const TData& ADayData) {
        requireWritable();
        const int pos = GetIndexByStockCode(Code);
        if (pos < 0) return -1;
        TIndex& entry = FStockIndexBuffer[size_t(pos)];
        const int32_t count = DoGetCountFromIndex(entry);
        if (Index < 0 || Index > count || Index >= MaxStockRecords()) return 0;
        uint16_t block = DoGetBlockIDFromIndex(entry, GetBlockIndex(Index));
        if (Index == count) {
            if (block == NoBlock) {
                block = static_cast<uint16_t>(AddBlock() - 1);
                DoSetBlockIDToIndex(entry, GetBlockIndex(Index), block);
            }
            DoSetCountToIndex(entry, count + 1);
            UpdateStockIndex(pos);
        }
        if (block >= FLastBlockNum) return 0;  // a block number the file never allocated
        writeAt(dataPos(block, Index), &ADayData, sizeof(TData));
        return 1;
    }

    // Writes Code's (entry pIndex's) entry back to the index area.
    void UpdateStockIndex(std::string_view Code) { UpdateStockIndex(GetIndexByStockCode(Code)); }
    void UpdateStockIndex(int pIndex) {
        requireWritable();
        if (pIndex < 0 || size_t(pIndex) >= FStockIndexBuffer.size()) return;
        writeAt(int64_t(F_POS_STOCKINDEX) + int64_t(pIndex) * int64_t(sizeof(TIndex)),
                &FStockIndexBuffer[size_t(pIndex)], sizeof(TIndex));
    }

    // The stock's last record; a zero record for a code not in the index, a stock without
    // records, or a record the file does not hold.
    TData GetLastData(std::string_view ACode) {
        TData out{};
        TReadLock<TstkBlockIndexFileStream> lock(*this);
        const int pos = GetIndexByStockCode(ACode);
        if (pos < 0) return out;
        TIndex& entry = FStockIndexBuffer[size_t(pos)];
        const int32_t count = DoGetCountFromIndex(entry);
        if (count <= 0 || count > MaxStockRecords()) return out;
        const uint16_t block = DoGetBlockIDFromIndex(entry, GetBlockIndex(count - 1));
        if (block == NoBlock || !readAt(dataPos(block, count - 1), &out, sizeof out)) out = TData{};
        return out;
    }

    // Code's records into pBuf, under the read lock: False for a code not in the index, a count
    // the entry cannot hold, pBufLen below count x record size, or any read error. A block
    // number 0xFFFF ends the reading early. outCount and outLength are count and its bytes.
    virtual bool ReadStockData(std::string_view Code, void* pBuf, int64_t pBufLen, int& outCount,
                               int& outLength) {
        TReadLock<TstkBlockIndexFileStream> lock(*this);
        const int pos = GetIndexByStockCode(Code);
        if (pos < 0 || !FFile) return false;
        TIndex& entry = FStockIndexBuffer[size_t(pos)];
        const int32_t count = DoGetCountFromIndex(entry);
        if (count < 0 || count > MaxStockRecords() || pBufLen < int64_t(count) * int64_t(sizeof(TData)))
            return false;
        auto* out = static_cast<uint8_t*>(pBuf);
        const int full = count / RecordsPerBlock;
        for (int b = 0; b <= full && b < DoGetBlockCapacity(); ++b) {
            const size_t len =
                b < full ? size_t(GetBlockSize()) : size_t(count % RecordsPerBlock) * sizeof(TData);
            if (len == 0) break;
            const uint16_t block = DoGetBlockIDFromIndex(entry, b);
            if (block == NoBlock) break;
            if (!readAt(dataPos(block, b * RecordsPerBlock), out, len)) return false;
            out += len;
        }
        outCount = count;
        outLength = count * int(sizeof(TData));
        return true;
    }

protected:
    // Access to an entry's fields; empty in the generic, given by each kind of entry. Entries
    // are packed, so the count and block numbers are read and written by value.
    virtual void DoCopyCodeToBuff(std::string_view ACode, TIndex& AIndex) {}
    virtual std::string DoGetCodeFromIndex(const TIndex& AIndex) { return std::string(); }
    virtual int32_t DoGetCountFromIndex(const TIndex& AIndex) { return 0; }
    virtual void DoSetCountToIndex(TIndex& AIndex, int32_t ACount) {}
    // ABlock lies in 0 .. DoGetBlockCapacity() - 1.
    virtual uint16_t DoGetBlockIDFromIndex(const TIndex& AIndex, int ABlock) { return NoBlock; }
    virtual void DoSetBlockIDToIndex(TIndex& AIndex, int ABlock, uint16_t ABlockID) {}
    // How many block numbers an entry holds.
    virtual int DoGetBlockCapacity() const { return 0; }

    int64_t dataPos(uint16_t ABlock, int AIndex) const {
        return int64_t(F_POS_STOCKDATA) + int64_t(ABlock) * GetBlockSize() + GetRecordOffset(AIndex);
    }
    void requireWritable() const {
        if (!FFile || FReadOnly) throw EBlockFileError("block file not open for writing: " + FFileName);
    }
    // All of ALen bytes at APos, or False.
    bool readAt(int64_t APos, void* ABuf, size_t ALen) const {
        return bufferfile::preadAll(FFile->Handle(), APos, ABuf, ALen);
    }
    void writeAt(int64_t APos, const void* ABuf, size_t ALen) {
        FFile->SetPosition(APos);
        FFile->WriteBuffer(ABuf, ALen);
    }

    std::vector<TIndex> FStockIndexBuffer;
    int32_t FStockCount = 0;
    // Code -> position of its entry (positions stay valid when the array grows).
    std::unordered_map<std::string, int> FStockHashTable;
    int F_POS_STOCKINDEX = 0;
    int F_POS_STOCKDATA = 0;
    int32_t FLastBlockNum = 0;
    bool FReadOnly = false;
};

class TstkFileLargeDayData : public TstkBlockIndexFileStream<TstkDayIndexRec, TstkDayRec> {
public:
    using TstkBlockIndexFileStream::TstkBlockIndexFileStream;

protected:
    void DoCopyCodeToBuff(std::string_view ACode, TstkDayIndexRec& AIndex) override;
    std::string DoGetCodeFromIndex(const TstkDayIndexRec& AIndex) override;
    int32_t DoGetCountFromIndex(const TstkDayIndexRec& AIndex) override { return AIndex.DayCount; }
    void DoSetCountToIndex(TstkDayIndexRec& AIndex, int32_t ACount) override { AIndex.DayCount = ACount; }
    uint16_t DoGetBlockIDFromIndex(const TstkDayIndexRec& AIndex, int ABlock) override {
        return AIndex.Records[ABlock];
    }
    void DoSetBlockIDToIndex(TstkDayIndexRec& AIndex, int ABlock, uint16_t AID) override {
        AIndex.Records[ABlock] = AID;
    }
    int DoGetBlockCapacity() const override { return 100; }
};

extern template class TstkBlockIndexFileStream<TstkDayIndexRec, TstkDayRec>;

// An integer table (nothing fills it).
class TstkRedirectIndex {
public:
    explicit TstkRedirectIndex(int ANumberDataMaxCount)
        : FStockArray(size_t(std::max(0, ANumberDataMaxCount))) {}
    void InitBuffer() { std::fill(FStockArray.begin(), FStockArray.end(), -1); }
    bool Initialized() const noexcept { return FInitialized; }
    std::vector<int32_t>& StockArray() noexcept { return FStockArray; }

private:
    bool FInitialized = false;
    std::vector<int32_t> FStockArray;
};
