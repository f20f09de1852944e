#include "stkDayFiles.h"

#include <cstddef>
#include <cstring>

#include "FileStream.h"
#include "programPath.h"

namespace fs = std::filesystem;

// Both record kinds begin with their date: appends compare it without knowing the kind.
static_assert(offsetof(TstkDayRec, FDate) == 0 && offsetof(TstkIlvoDataDay, FDate) == 0);

namespace {

constexpr uint32_t kHead = sizeof(TstkDataHeaderFull);

bool isAsciiAlnum(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// ".day", ".ivd": a dot and one to eight letters or digits.
bool isPlainExtension(std::string_view AExt) noexcept {
    if (AExt.size() < 2 || AExt.size() > 9 || AExt[0] != '.') return false;
    for (char c : AExt.substr(1))
        if (!isAsciiAlnum(c)) return false;
    return true;
}

uint32_t dateOf(const uint8_t* ARecord) noexcept {
    uint32_t d;
    std::memcpy(&d, ARecord, sizeof d);
    return d;
}

// The records a per-stock file holds: Count when the header is one this format writes and
// agrees with the size; otherwise every whole record present, so nothing stored is overwritten
// on the word of a damaged header.
uint64_t storedRecords(const TstkDataHeaderFull& h, uint64_t fileSize, uint32_t recSize) noexcept {
    const uint64_t present = fileSize >= kHead ? (fileSize - kHead) / recSize : 0;
    const bool trusted = h.DataPos == kHead && h.Count <= present && uint64_t(h.Len) == uint64_t(h.Count) * recSize;
    return trusted ? h.Count : present;
}

// The append of both kinds. AIndex -1: after the last record, replacing it when the first new
// record has its date, refusing (False) an older one. The header then says Count = first
// written position + ACount, and the file ends there.
bool appendRecords(const std::string& AFile, uint8_t AMarket, const uint8_t* AData, uint32_t ARecSize, int AIndex,
                   int ACount) {
    CreateEmptyFile(AFile);
    TFileStream f(AFile, fmOpenReadWrite | fmShareDenyWrite);
    const int64_t size = f.Size();

    TstkDataHeaderFull h{};
    if (size >= kHead) {
        f.SetPosition(0);
        f.ReadBuffer(&h, kHead);
    } else {
        f.SetPosition(0);
        f.WriteBuffer(&h, kHead);
    }
    const uint64_t stored = size >= kHead ? storedRecords(h, uint64_t(size), ARecSize) : 0;

    uint64_t pos;
    if (AIndex >= 0) {
        pos = uint64_t(AIndex);
    } else if (stored > 0) {
        std::vector<uint8_t> last(ARecSize);
        f.SetPosition(int64_t(kHead + (stored - 1) * ARecSize));
        f.ReadBuffer(last.data(), ARecSize);
        const uint32_t lastDate = dateOf(last.data()), firstDate = dateOf(AData);
        if (firstDate < lastDate) return false;
        pos = firstDate == lastDate ? stored - 1 : stored;
    } else {
        pos = 0;
    }
    const uint64_t count = pos + uint64_t(ACount);
    if (count > uint64_t(MAX_STOCK_FILE_RECORDS)) return false;

    f.SetPosition(int64_t(kHead + pos * ARecSize));
    f.WriteBuffer(AData, size_t(ACount) * ARecSize);

    h.Version = 1;
    h.FileType = 4;
    h.DataPos = kHead;
    h.MarketID = AMarket;
    h.Date = dateOf(AData + size_t(ACount - 1) * ARecSize);
    h.Count = static_cast<uint32_t>(count);
    h.Len = static_cast<uint32_t>(count * ARecSize);
    f.SetPosition(0);
    f.WriteBuffer(&h, kHead);

    // Records after the new end were dropped by this write: the file ends with its content.
    const int64_t end = int64_t(kHead + count * ARecSize);
    if (f.Size() > end) f.SetSize(end);
    return true;
}

// Opens a stock's file for reading and reads its header; False when it is missing, cannot be
// opened or is shorter than a header.
bool openWithHeader(const std::string& AFile, std::unique_ptr<TFileStream>& AStream, TstkDataHeaderFull& AHead,
                    int64_t& ASize) {
    try {
        AStream = std::make_unique<TFileStream>(AFile, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
        return false;
    }
    ASize = AStream->Size();
    if (ASize < kHead) return false;
    AStream->SetPosition(0);
    return AStream->Read(&AHead, kHead) == kHead;
}

std::string folderOf(const std::string& ADayPath) {
    std::string p = bufferfile::resolveStoreFile(ADayPath);
    std::error_code ec;
    if (!fs::is_directory(p, ec)) fs::create_directories(p);
    if (p.empty() || (p.back() != '/' && p.back() != '\\')) p += '/';
    return p;
}

template <class F>
void initBufferFile(F& AFile, TstkQuickIndex* AIndex) {
    AFile.SetIndex(AIndex);
    AFile.Init(0);
    AFile.BuildIndex(false);
}

}  // namespace

bool IsPlainStockCode(std::string_view ACode) noexcept {
    if (ACode.size() != 6) return false;
    for (char c : ACode)
        if (!isAsciiAlnum(c)) return false;
    return true;
}

// ---- TCachedFileManager ----------------------------------------------------------------------

TCachedFileManager::TCachedFileManager(const std::string& ADayPath) : FCachePath(folderOf(ADayPath)) {}

std::string TCachedFileManager::StockFileName(std::string_view ACode, std::string_view AExt) const {
    if (!IsPlainStockCode(ACode)) {
        std::string shown;
        for (char c : ACode.substr(0, 32)) shown += (c >= ' ' && c < 0x7F) ? c : '?';
        throw EInvalidStockCode("股票代码无效: \"" + shown + "\"");
    }
    if (!isPlainExtension(AExt)) throw std::invalid_argument("invalid file extension");
    return platform::resolvePath(FCachePath, std::string(ACode) + std::string(AExt)).string();
}

bool TCachedFileManager::ReadFile(std::string_view AName, std::vector<uint8_t>& ABytes) {
    ABytes.clear();
    const size_t dot = AName.find('.');
    if (dot == std::string_view::npos || !IsPlainStockCode(AName.substr(0, dot)) || !isPlainExtension(AName.substr(dot)))
        return false;
    TReadLock<TCachedFileManager> lock(*this);
    try {
        TFileStream f(StockFileName(AName.substr(0, dot), AName.substr(dot)), fmOpenRead | fmShareDenyWrite);
        const int64_t size = f.Size();
        ABytes.resize(size_t(size));
        if (size > 0) f.ReadBuffer(ABytes.data(), size_t(size));
        return true;
    } catch (const std::exception&) {
        ABytes.clear();
        return false;
    }
}

// ---- TCachedFile_DayData ---------------------------------------------------------------------

TCachedFile_DayData::TCachedFile_DayData(uint8_t AMarket, const std::string& ADetailFile,
                                         const std::string& AClientDetailFile, const std::string& AMinuteFile,
                                         const std::string& ADayPath, TstkQuickIndex* AIndex)
    : TCachedFileManager(ADayPath) {
    if (!ADetailFile.empty()) {
        FDetail = std::make_unique<TBufferFile_Detail>(AMarket, ADetailFile);
        initBufferFile(*FDetail, AIndex);
    }
    if (!AClientDetailFile.empty()) {
        FClientDetail = std::make_unique<TBufferFile_ClientDetail>(AMarket, ADayPath, AClientDetailFile);
        initBufferFile(*FClientDetail, AIndex);
    }
    FMinutes = std::make_unique<TBufferFile_MinuteKData>(AMarket, AMinuteFile);
    initBufferFile(*FMinutes, AIndex);
}

TCachedFile_DayData::~TCachedFile_DayData() {
    FDetail.reset();
    FClientDetail.reset();
    FMinutes.reset();
}

bool TCachedFile_DayData::Append(std::string_view ACode, uint8_t AMarket, const TstkDayRec* ADayData, int AIndex,
                                 int ACount) {
    if (ACount == 0) return true;
    if (ACount < 0 || !ADayData || AIndex < -1 || int64_t(AIndex) + ACount > MAX_STOCK_FILE_RECORDS) return false;
    const TstkDayRec& first = ADayData[0];
    if (first.Open == 0 || first.High == 0 || first.Low == 0 || first.Close == 0) return false;
    TWriteLock<TCachedFileManager> lock(*this);
    return appendRecords(StockFileName(ACode, ".day"), AMarket, reinterpret_cast<const uint8_t*>(ADayData),
                         sizeof(TstkDayRec), AIndex, ACount);
}

bool TCachedFile_DayData::Append(const TstkDetailRec& ADetail, uint32_t ADate, uint8_t AMarket) {
    const TstkDayRec bar = TstkDayRec::Create(ADate, ADetail.Open, ADetail.High, ADetail.Low, ADetail.Close,
                                              ADetail.Volume, ADetail.Amount);
    return Append(ADetail.Code.ToString(), AMarket, &bar, -1, 1);
}

bool TCachedFile_DayData::Exists(std::string_view ACode) const {
    if (!IsPlainStockCode(ACode)) return false;
    std::error_code ec;
    return fs::is_regular_file(StockFileName(ACode, ".day"), ec);
}

bool TCachedFile_DayData::GetLastDate(std::string_view ACode, uint32_t& ADate, uint32_t& ACount) {
    TstkDataHeaderFull h;
    if (!ReadFile(ACode, h)) return false;
    ADate = h.Date;
    ACount = h.Count;
    return true;
}

bool TCachedFile_DayData::ReadFile(std::string_view ACode, TstkDataHeaderFull& AHead) {
    if (!IsPlainStockCode(ACode)) return false;
    TReadLock<TCachedFileManager> lock(*this);
    std::unique_ptr<TFileStream> f;
    int64_t size = 0;
    return openWithHeader(StockFileName(ACode, ".day"), f, AHead, size);
}

bool TCachedFile_DayData::ReadFile(std::string_view ACode, TstkDataHeaderFull& AHead, std::vector<TstkDayRec>& ABuffer) {
    ABuffer.clear();
    if (!IsPlainStockCode(ACode)) return false;
    TReadLock<TCachedFileManager> lock(*this);
    std::unique_ptr<TFileStream> f;
    int64_t size = 0;
    if (!openWithHeader(StockFileName(ACode, ".day"), f, AHead, size)) return false;
    const uint64_t len = AHead.Len, bars = AHead.Count;
    if (len > bars * sizeof(TstkDayRec) || kHead + len > uint64_t(size) || bars > uint64_t(MAX_STOCK_FILE_RECORDS))
        return false;
    ABuffer.resize(size_t(bars));
    f->SetPosition(kHead);
    if (len != 0 && f->Read(ABuffer.data(), size_t(len)) != len) {
        ABuffer.clear();
        return false;
    }
    return true;
}

// ---- TCachedFile_IlvoDataDay -----------------------------------------------------------------

TCachedFile_IlvoDataDay::TCachedFile_IlvoDataDay(uint8_t AMarket, const std::string& AIlvoFile,
                                                 const std::string& AMinFile, const std::string& ADayPath,
                                                 TstkQuickIndex* AIndex)
    : TCachedFileManager(ADayPath) {
    FIlvoMinutes = std::make_unique<TBufferFile_IlvoDataMinute>(AMarket, AMinFile);
    initBufferFile(*FIlvoMinutes, AIndex);
    FIlvoDetail = std::make_unique<TBufferFile_IlvoDetail>(AMarket, AIlvoFile);
    initBufferFile(*FIlvoDetail, AIndex);
}

TCachedFile_IlvoDataDay::~TCachedFile_IlvoDataDay() {
    FIlvoDetail.reset();
    FIlvoMinutes.reset();
}

bool TCachedFile_IlvoDataDay::Append(std::string_view ACode, uint8_t AMarket, const TstkIlvoDataDay& ALastData,
                                     const TstkIlvoDataDay* ADayData, int AIndex, int ACount) {
    // The count is checked before the first record is looked at: with none there is nothing to read.
    if (ACount < 1 || !ADayData || AIndex < -1 || int64_t(AIndex) + ACount > MAX_STOCK_FILE_RECORDS) return false;
    if (ADayData[0].Buys == 0) return false;
    TWriteLock<TCachedFileManager> lock(*this);
    return appendRecords(StockFileName(ACode, ".ivd"), AMarket, reinterpret_cast<const uint8_t*>(ADayData),
                         sizeof(TstkIlvoDataDay), AIndex, ACount);
}

bool TCachedFile_IlvoDataDay::Append(const TstkIlvoDataMinuteDatas& ADetail, uint32_t ADate, uint8_t AMarket,
                                     const TstkIlvoDataDay& ALastData) {
    const TstkIlvoDataDay rec =
        TstkIlvoDataDay::Create(ADate, ADetail.BigBuy, ADetail.BigSell, ADetail.AllBuy, ADetail.AllSell);
    if (rec.Buys == 0 || rec.Sells == 0) return false;
    return Append(ADetail.Code.ToString(), AMarket, ALastData, &rec, -1, 1);
}

bool TCachedFile_IlvoDataDay::Exists(std::string_view ACode) const {
    if (!IsPlainStockCode(ACode)) return false;
    std::error_code ec;
    return fs::is_regular_file(StockFileName(ACode, ".ivd"), ec);
}

bool TCachedFile_IlvoDataDay::GetLastDate(std::string_view ACode, uint32_t& ADate, uint32_t& ACount) {
    TstkDataHeaderFull h;
    if (!ReadByCode(ACode, h)) return false;
    ADate = h.Date;
    ACount = h.Count;
    return true;
}

bool TCachedFile_IlvoDataDay::ReadByCode(std::string_view ACode, TstkDataHeaderFull& AHead) {
    if (!IsPlainStockCode(ACode)) return false;
    TReadLock<TCachedFileManager> lock(*this);
    std::unique_ptr<TFileStream> f;
    int64_t size = 0;
    return openWithHeader(StockFileName(ACode, ".ivd"), f, AHead, size);
}

bool TCachedFile_IlvoDataDay::ReadByCode(std::string_view ACode, TstkDataHeaderFull& AHead,
                                         std::vector<TstkIlvoDataDay>& ABuff) {
    ABuff.clear();
    if (!IsPlainStockCode(ACode)) return false;
    TReadLock<TCachedFileManager> lock(*this);
    std::unique_ptr<TFileStream> f;
    int64_t size = 0;
    if (!openWithHeader(StockFileName(ACode, ".ivd"), f, AHead, size)) return false;
    const uint64_t len = uint64_t(AHead.Count) * sizeof(TstkIlvoDataDay);
    // Checked before anything is allocated: a damaged Count must not size the buffer.
    if (kHead + len > uint64_t(size)) throw EReadError("Stream read error");
    ABuff.resize(AHead.Count);
    f->SetPosition(kHead);
    if (len != 0) f->ReadBuffer(ABuff.data(), size_t(len));
    return true;
}
