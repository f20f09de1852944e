#include "dbfQuoteFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "IMCode.h"
#include "dateTime.h"
#include "dbfFieldReader.h"
#include "stkUtils.h"

namespace quotefeed {

namespace {

constexpr size_t kDbfHeadMin = 32;  // the fixed part of a dBASE header
constexpr int kClosedMarkerSH = 1111111111;

template <class T>
T le(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::string_view trimmed(const char* data, size_t n) {
    std::string_view t = stktext::untilNul(data, n);
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
    return t;
}

// A field read "as an integer": its whole trimmed text, or nullopt.
template <size_t N>
std::optional<uint32_t> intField(const char (&data)[N]) {
    int64_t v = 0;
    if (!stkUtils::TryStrToInt64(trimmed(data, N), v) || v < 0 || v > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(v);
}

template <class TRow>
const TRow& rowAt(std::span<const uint8_t> AFile, const TDbfLayout& L, uint32_t AIndex) {
    // ReadDbfLayout has checked that every row lies in the file; rows are byte records, so a copy
    // is not needed for alignment (the packed row has alignment 1).
    return *reinterpret_cast<const TRow*>(AFile.data() + L.HeaderLength + size_t(AIndex) * L.RowLength);
}

float vol100(int64_t v) {
    return float(double(v) / 100.0);
}

// The code table row: code and name bytes as the file holds them, the pinyin initials of the
// name. Written in place: a returned record would be copied back through the stack.
void fillCodeName(TstkCodeNameEx& c, const TstkCode& ACode, const TstkName& AName) {
    c = TstkCodeNameEx{};
    c.Code = ACode;
    c.Name = AName;
    const std::string spell = MakeSpellCode(stktext::untilNul(AName.Data, sizeof AName.Data), 4, 255);
    if (spell.size() < sizeof c.SimpCode.Data)
        std::memcpy(c.SimpCode.Data, spell.c_str(), spell.size() + 1);
    else
        std::memcpy(c.SimpCode.Data, spell.data(), sizeof c.SimpCode.Data);
}

void setCode(TstkDetailRec& R, const TstkCode& ACode) {
    std::memset(R.Code.Data, 0, sizeof R.Code.Data);
    const std::string_view c = stktext::untilNul(ACode.Data, sizeof ACode.Data);
    std::memcpy(R.Code.Data, c.data(), c.size());
}

// Inner and outer volume: what traded since the stored quote goes to the outer side when the
// price reached the ask.
void countInnerOuter(TstkDetailRec& R) {
    const float d = float(R.Volume) - (R.InnerMarket + R.OuterMarket);
    if (d < 0) return;
    if (float(R.Close) >= float(R.S1)) R.OuterMarket += d;
    R.InnerMarket = float(R.Volume) - R.OuterMarket;
}

// The columns both exchanges publish, read once per row, in the order of a Bulk line after code
// and name: open, high, low, latest, previous close, volume, amount, then price and volume of
// bid 1 .. 5 and of ask 1 .. 5.
enum : size_t {
    qOpen,
    qHigh,
    qLow,
    qClose,
    qYClose,
    qVolume,
    qAmount,
    qB1,
    qS1 = qB1 + 10,
    qCount = qS1 + 10
};
using TQuoteColumns = std::array<TNumberField, qCount>;

// A row's columns, its code and name texts, and its extra Bulk columns.
struct TShanghaiRow {
    using Row = Tshow2003Rec;
    static constexpr size_t kCodeTagChars = 3;
    static float IndexFactor(const Row&) { return 1.0f; }
    static bool IsScaledIndex(std::string_view) { return false; }
    static const TstkCode& Code(const Row& r) { return r.S1_Code; }
    static const TstkName& Name(const Row& r) { return r.S2_Name; }
    // Each column read straight into its place (the array is returned, not assigned).
    static TQuoteColumns Read(const Row& r) {
        auto n = [](const auto& f) { return ReadNumberField(f); };
        return {n(r.S4_Open),   n(r.S6_High), n(r.S7_Low),    n(r.S8_Price), n(r.S3_YClose), n(r.S11_Volume),
                n(r.S5_Amount), n(r.S9_B1),   n(r.S15_B1Vol), n(r.S16_B2),   n(r.S17_B2Vol), n(r.S18_B3),
                n(r.S19_B3Vol), n(r.S21_B4),  n(r.S22_B4Vol), n(r.S23_B5),   n(r.S24_B5Vol), n(r.S10_S1),
                n(r.S25_S1Vol), n(r.S26_S2),  n(r.S27_S2Vol), n(r.S28_S3),   n(r.S29_S3Vol), n(r.S30_S4),
                n(r.S31_S4Vol), n(r.S32_S5),  n(r.S33_S5Vol)};
    }
    // After the code tag: the earnings ratio and the volume again as a plain integer (written
    // into ANumber).
    static constexpr size_t kExtras = 2;
    static void Extras(const Row& r, const TQuoteColumns& q, std::string_view* AOut, char (&ANumber)[24]) {
        AOut[0] = ReadNumberField(r.S13_SYL).Text;
        const auto end = std::to_chars(ANumber, ANumber + sizeof ANumber, q[qVolume].Integer).ptr;
        AOut[1] = std::string_view(ANumber, size_t(end - ANumber));
    }
};

struct TShenzhenRow {
    using Row = TsjshqRec;
    static constexpr size_t kCodeTagChars = 2;
    // Index rows (tag 39) have their prices multiplied by the factor of row 0.
    static float IndexFactor(const Row& first) { return float(first.HQZRSP_YClose.ToFloat()); }
    static bool IsScaledIndex(std::string_view tag) { return tag == "39"; }
    static const TstkCode& Code(const Row& r) { return r.HQZQDM_Code; }
    static const TstkName& Name(const Row& r) { return r.HQZQJC_Name; }
    static TQuoteColumns Read(const Row& r) {
        auto n = [](const auto& f) { return ReadNumberField(f); };
        return {n(r.HQJRKP_Open),   n(r.HQZGCJ_High),   n(r.HQZDCJ_Low),    n(r.HQZJCJ_Price),
                n(r.HQZRSP_YClose), n(r.HQCJSL_Volume), n(r.HQCJJE_Amount), n(r.HQBJW1_B1),
                n(r.HQBSL1_B1Vol),  n(r.HQBJW2_B2),     n(r.HQBSL2_B2Vol),  n(r.HQBJW3_B3),
                n(r.HQBSL3_B3Vol),  n(r.HQBJW4_B4),     n(r.HQBSL4_B4Vol),  n(r.HQBJW5_B5),
                n(r.HQBSL5_B5Vol),  n(r.HQSJW1_S1),     n(r.HQSSL1_S1Vol),  n(r.HQSJW2_S2),
                n(r.HQSSL2_S2Vol),  n(r.HQSJW3_S3),     n(r.HQSSL3_S3Vol),  n(r.HQSJW4_S4),
                n(r.HQSSL4_S4Vol),  n(r.HQSJW5_S5),     n(r.HQSSL5_S5Vol)};
    }
    // After the code tag: earnings ratios, net asset values, open interest, trade count.
    static constexpr size_t kExtras = 6;
    static void Extras(const Row& r, const TQuoteColumns&, std::string_view* AOut, char (&)[24]) {
        AOut[0] = ReadNumberField(r.HQSYL1).Text;
        AOut[1] = ReadNumberField(r.HQSYL2).Text;
        AOut[2] = ReadNumberField(r.HQJSD1).Text;
        AOut[3] = ReadNumberField(r.HQJSD2).Text;
        AOut[4] = ReadNumberField(r.HQHYCC).Text;
        AOut[5] = ReadNumberField(r.HQCJBS).Text;
    }
};

// The record's quote fields; index rows of Shenzhen have their prices scaled by AFactor.
void fillQuote(TstkDetailRec& R, const TQuoteColumns& q, float AFactor) {
    auto price = [&](size_t k) { return float(q[k].Value); };
    R.YClose = price(qYClose) * AFactor;
    R.Open = price(qOpen) * AFactor;
    R.High = price(qHigh) * AFactor;
    R.Low = price(qLow) * AFactor;
    R.Close = price(qClose) * AFactor;
    SingleEx* bid[] = {&R.B1, &R.B2, &R.B3, &R.B4, &R.B5};
    SingleEx* bidVol[] = {&R.B1Vol, &R.B2Vol, &R.B3Vol, &R.B4Vol, &R.B5Vol};
    SingleEx* ask[] = {&R.S1, &R.S2, &R.S3, &R.S4, &R.S5};
    SingleEx* askVol[] = {&R.S1Vol, &R.S2Vol, &R.S3Vol, &R.S4Vol, &R.S5Vol};
    for (size_t k = 0; k < 5; ++k) {
        *bid[k] = price(qB1 + 2 * k);
        *bidVol[k] = vol100(q[qB1 + 2 * k + 1].Integer);
        *ask[k] = price(qS1 + 2 * k);
        *askVol[k] = vol100(q[qS1 + 2 * k + 1].Integer);
    }
}

void fillVolume(TstkDetailRec& R, const Tshow2003Rec&, std::string_view tag, const TQuoteColumns& q) {
    // Index rows count their volume in lots already.
    R.Volume = tag == "000" ? float(q[qVolume].Integer) : vol100(q[qVolume].Integer);
    R.Amount = float(q[qAmount].Integer);
}

void fillVolume(TstkDetailRec& R, const TsjshqRec&, std::string_view, const TQuoteColumns& q) {
    R.Volume = vol100(q[qVolume].Integer);
    R.Amount = float(q[qAmount].Value);
}

// Shenzhen publishes the volume and amount of three composite indexes on separate rows; they
// are moved onto the index records. The rows of those codes are noted while converting (the
// last row of a code counts).
class TSzComposites {
public:
    void Note(std::string_view ACode, uint32_t ARow) {
        if (ACode.size() != 6 || ACode[0] != '3' || ACode[1] != '9') return;
        for (size_t k = 0; k < std::size(kCodes); ++k)
            if (ACode == kCodes[k]) FRow[k] = int(ARow);
    }
    void Apply(const TQuoteFile& AFile, std::vector<TstkDetailRec>& D) const {
        auto row = [&](size_t k) -> const TsjshqRec& {
            return rowAt<TsjshqRec>(AFile.Bytes, AFile.Layout, uint32_t(FRow[k]));
        };
        auto rec = [&](size_t k) -> TstkDetailRec& { return D[size_t(FRow[k] - 1)]; };
        auto volOf = [&](size_t k) { return double(ReadNumberField(row(k).HQCJSL_Volume).Integer); };
        auto amtOf = [&](size_t k) { return ReadNumberField(row(k).HQCJJE_Amount).Value; };
        auto has = [&](std::initializer_list<size_t> ks) {
            for (size_t k : ks)
                if (FRow[k] <= 0) return false;
            return true;
        };
        if (has({6, 0, 2, 3})) {
            rec(6).Volume = float((volOf(0) + volOf(2) + volOf(3)) / 100.0);
            rec(6).Amount = float(amtOf(0) + amtOf(2) + amtOf(3));
        }
        if (has({7, 1})) {
            rec(7).Volume = float(volOf(1) / 100.0);
            rec(7).Amount = float(amtOf(1));
        }
        if (has({5, 4})) {
            rec(5).Volume = float(volOf(4) / 100.0);
            rec(5).Amount = float(amtOf(4));
        }
    }

private:
    static constexpr std::string_view kCodes[] = {"395001", "395002", "395003", "395004",
                                                  "395099", "399001", "399002", "399003"};
    int FRow[std::size(kCodes)] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

template <class TRowKind>
void convertRows(const TQuoteFile& AFile, const TConvertFlags& AFlags,
                 std::span<const TstkDetailRec> APrevious, TConvertResult& out) {
    using Row = typename TRowKind::Row;
    const TDbfLayout& L = AFile.Layout;
    constexpr bool shenzhen = std::is_same_v<Row, TsjshqRec>;
    const float indexFactor = TRowKind::IndexFactor(rowAt<Row>(AFile.Bytes, L, 0));
    TSzComposites composites;
    std::string codeScratch, nameScratch;
    std::array<std::string_view, 3 + qCount + TRowKind::kExtras> parts;
    char number[24];
    for (uint32_t i = 0; i < L.RecordCount; ++i) {
        const Row& r = rowAt<Row>(AFile.Bytes, L, i);
        const TstkCode& codeField = TRowKind::Code(r);
        const TstkName& nameField = TRowKind::Name(r);
        const std::string_view code = ReadTextField(codeField.Data, sizeof codeField.Data, codeScratch);
        const std::string_view tag = CodeTagOf(code, TRowKind::kCodeTagChars);
        const TQuoteColumns q = TRowKind::Read(r);
        // Code, name, the columns, the code tag and the market's own columns.
        parts[0] = code;
        parts[1] = ReadTextField(nameField.Data, sizeof nameField.Data, nameScratch);
        for (size_t k = 0; k < qCount; ++k) parts[2 + k] = q[k].Text;
        parts[2 + qCount] = tag;
        TRowKind::Extras(r, q, &parts[3 + qCount], number);
        out.Bulk.Append(parts, AFile.Bytes);
        if (i == 0) continue;
        TstkDetailRec& R = out.Details[i - 1];
        const bool previous = i - 1 < APrevious.size();
        R.InnerMarket = previous ? APrevious[i - 1].InnerMarket : 0.0f;
        R.OuterMarket = previous ? APrevious[i - 1].OuterMarket : 0.0f;
        if (AFlags.WriteCodeNames) fillCodeName(out.CodeNames[i - 1], codeField, nameField);
        setCode(R, codeField);
        fillQuote(R, q, TRowKind::IsScaledIndex(tag) ? indexFactor : 1.0f);
        fillVolume(R, r, tag, q);
        if (AFlags.CountInnerOuter) countInnerOuter(R);
        if constexpr (shenzhen) composites.Note(stktext::untilNul(codeField.Data, sizeof codeField.Data), i);
    }
    if constexpr (shenzhen) composites.Apply(AFile, out.Details);
}

// Row 0 of a file whose layout has been read.
std::optional<TFeedSnapshot> readSnapshot(uint8_t AMarket, std::span<const uint8_t> AFile,
                                          const TDbfLayout& L) {
    if (L.RecordCount == 0) return std::nullopt;
    TFeedSnapshot s;
    std::optional<uint32_t> date, time;
    if (AMarket == MARKET_SH) {
        const auto& r = rowAt<Tshow2003Rec>(AFile, L, 0);
        date = intField(r.S6_High.Data);
        time = intField(r.S2_Name.Data);
        s.IsClosed = r.S11_Volume.ToInt() == kClosedMarkerSH;
    } else {
        const auto& r = rowAt<TsjshqRec>(AFile, L, 0);
        date = intField(r.HQZQJC_Name.Data);
        time = static_cast<uint32_t>(r.HQCJBS.ToInt());
        const int64_t flag = r.HQCJSL_Volume.ToInt();
        if (flag < 0 || flag / 10 != 0) return std::nullopt;
        s.IsClosed = flag % 10 == 1;
    }
    if (!date || !time || *date == 0) return std::nullopt;
    s.Date = *date;
    s.Time = *time;
    if (!stkUtils::TryIntToDateTime(s.Date, s.Time, s.DateTime)) return std::nullopt;
    if (AMarket == MARKET_SH) {
        const int dow = DayOfWeek(s.DateTime);
        if (dow == 1 || dow == 7) return std::nullopt;
    }
    return s;
}

}  // namespace

uint16_t RowLengthOf(uint8_t AMarket) noexcept {
    return AMarket == MARKET_SH   ? uint16_t(sizeof(Tshow2003Rec))
           : AMarket == MARKET_SZ ? uint16_t(sizeof(TsjshqRec))
                                  : uint16_t(0);
}

std::optional<TDbfLayout> ReadDbfLayout(std::span<const uint8_t> AFile, uint16_t ARowLength,
                                        std::string* AError) {
    auto fail = [&](std::string why) -> std::optional<TDbfLayout> {
        if (AError) *AError = std::move(why);
        return std::nullopt;
    };
    if (AFile.size() < kDbfHeadMin) return fail("shorter than a dBASE header");
    TDbfLayout L;
    L.RecordCount = le<uint32_t>(AFile.data() + 4);
    L.HeaderLength = le<uint16_t>(AFile.data() + 8);
    L.RowLength = le<uint16_t>(AFile.data() + 10);
    if (L.HeaderLength < kDbfHeadMin) return fail("header length " + std::to_string(L.HeaderLength));
    if (L.RowLength != ARowLength)
        return fail("row length " + std::to_string(L.RowLength) + ", expected " + std::to_string(ARowLength));
    const uint64_t need = uint64_t(L.HeaderLength) + uint64_t(L.RecordCount) * L.RowLength;
    if (need > AFile.size())
        return fail(std::to_string(L.RecordCount) + " rows need " + std::to_string(need) +
                    " bytes, the file has " + std::to_string(AFile.size()));
    return L;
}

std::optional<TFeedSnapshot> ReadSnapshot(uint8_t AMarket, std::span<const uint8_t> AFile) {
    const auto f = OpenQuoteFile(AMarket, AFile);
    if (!f) return std::nullopt;
    return f->Snapshot;
}

std::optional<TQuoteFile> OpenQuoteFile(uint8_t AMarket, std::span<const uint8_t> AFile,
                                        std::string* ALayoutError) {
    const auto L = ReadDbfLayout(AFile, RowLengthOf(AMarket), ALayoutError);
    if (!L) return std::nullopt;
    const auto snap = readSnapshot(AMarket, AFile, *L);
    if (!snap) return std::nullopt;
    return TQuoteFile{AMarket, AFile, *L, *snap};
}

void ConvertQuoteFile(const TQuoteFile& AFile, const TConvertFlags& AFlags,
                      std::span<const TstkDetailRec> APrevious, TConvertResult& AInto) {
    AInto.Snapshot = AFile.Snapshot;
    const size_t n = size_t(AFile.RecordCount());
    // Every field of a record and of a code table row is written below.
    AInto.Details.resize(n);
    AInto.CodeNames.resize(AFlags.WriteCodeNames ? n : 0);
    // A line holds less than its row: the blanks go, a tab comes for each column.
    AInto.Bulk.Clear(size_t(AFile.Layout.RecordCount) * AFile.Layout.RowLength);
    if (AFile.Market == MARKET_SH)
        convertRows<TShanghaiRow>(AFile, AFlags, APrevious, AInto);
    else
        convertRows<TShenzhenRow>(AFile, AFlags, APrevious, AInto);
}

TConvertResult ConvertQuoteFile(const TQuoteFile& AFile, const TConvertFlags& AFlags,
                                std::span<const TstkDetailRec> APrevious) {
    TConvertResult out;
    ConvertQuoteFile(AFile, AFlags, APrevious, out);
    return out;
}

TConvertResult ConvertQuoteFile(uint8_t AMarket, std::span<const uint8_t> AFile, const TConvertFlags& AFlags,
                                std::span<const TstkDetailRec> APrevious) {
    const auto f = OpenQuoteFile(AMarket, AFile);
    if (!f) throw EConvertError("not a valid quote file of market " + std::to_string(AMarket));
    return ConvertQuoteFile(*f, AFlags, APrevious);
}

std::string BulkText(const TBulkLines& ALines) {
    return std::string(ALines.Text());
}

TBulkLines::TBulkLines(const TBulkLines& AOther) : FEnds(AOther.FEnds) {
    Reserve(AOther.FSize);
    if (AOther.FSize) std::memcpy(FText.get(), AOther.FText.get(), AOther.FSize);
    FSize = AOther.FSize;
}

TBulkLines& TBulkLines::operator=(const TBulkLines& AOther) {
    if (this != &AOther) *this = TBulkLines(AOther);
    return *this;
}

std::string_view TBulkLines::Line(size_t AIndex) const noexcept {
    const size_t from = AIndex ? FEnds[AIndex - 1] : 0;
    return std::string_view(FText.get() + from, FEnds[AIndex] - 2 - from);
}

void TBulkLines::Clear(size_t ABytes) {
    FSize = 0;
    FEnds.clear();
    Reserve(ABytes);
}

void TBulkLines::Reserve(size_t ABytes) {
    if (ABytes <= FCapacity) return;
    const size_t capacity = std::max(ABytes, 2 * FCapacity);
    // Not value-initialised: only what is written is touched.
    std::unique_ptr<char[]> text(new char[capacity]);
    if (FSize) std::memcpy(text.get(), FText.get(), FSize);
    FText = std::move(text);
    FCapacity = capacity;
}

void TBulkLines::Append(std::span<const std::string_view> AParts, std::span<const uint8_t> ASource) {
    constexpr size_t kBlock = 16;
    // Tabs between the parts, CR LF after them.
    size_t n = AParts.empty() ? 2 : AParts.size() + 1;
    for (const std::string_view p : AParts) n += p.size();
    Reserve(FSize + n + kBlock);
    // The parts that may be copied by blocks start in [from, to].
    const bool blocks = ASource.size() >= kBlock;
    const auto from = reinterpret_cast<uintptr_t>(ASource.data());
    const uintptr_t to = blocks ? from + ASource.size() - kBlock : from;
    char* at = FText.get() + FSize;
    for (const std::string_view p : AParts) {
        const auto source = reinterpret_cast<uintptr_t>(p.data());
        if (blocks && p.size() <= kBlock && source >= from && source <= to)
            std::memcpy(at, p.data(), kBlock);
        else if (!p.empty())
            std::memcpy(at, p.data(), p.size());
        at += p.size();
        *at++ = '\t';
    }
    if (!AParts.empty()) --at;  // the tab after the last part
    *at++ = '\r';
    *at = '\n';
    FSize += n;
    FEnds.push_back(FSize);
}

}  // namespace quotefeed
