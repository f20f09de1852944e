/*
 * Turns one reply row at a time into a picker record and adds what the row lacks, the stock's
 * name, from the local code tables. Except for report titles, a parser first settles code and
 * market and then asks DruneNameOf, which goes through IDruneStore to the files of that market.
 * Numbers that cannot be used become 0 or, for a pool number, -1, so a bad field leaves a
 * recognisable gap in the record. Nothing is kept between rows; the caller owns the records.
 */
#include "DruneRecords.h"

#include <cmath>
#include <cstdio>

#include "JMWProtocol_V1_Text.h"
#include "MREWSync.h"
#include "MemRW.h"
#include "stkFiles.h"

TClientFileManater* TDruneStoreReader::Market(uint8_t AMarket) const {
    return AMarket == MARKET_SH ? FSH : AMarket == MARKET_SZ ? FSZ : nullptr;
}

bool TDruneStoreReader::ReadName(uint8_t AMarket, std::string_view ACode, std::string& AName) {
    TClientFileManater* m = Market(AMarket);
    if (!m || !m->CodeName()) return false;
    TBufferFile_CodeNameEx& names = *m->CodeName();
    // Held until return, so the name is read and copied out under one lock.
    TReadLock<TBufferFile_CodeNameEx> lock(names);
    TstkCodeNameEx rec;
    if (!names.ReadRecordBufferByCode(ACode, &rec, sizeof rec)) return false;
    // The size bounds the search for the zero byte, as a name may fill its whole field.
    AName = std::string(stktext::untilNul(rec.Name.Data, sizeof rec.Name.Data));
    return true;
}

bool TDruneStoreReader::ReadQuote(uint8_t AMarket, std::string_view ACode, TstkDetailClientRec& AQuote) {
    TClientFileManater* m = Market(AMarket);
    if (!m || !m->Detail()) return false;
    TBufferFile_ClientDetail& quotes = *m->Detail();
    TReadLock<TBufferFile_ClientDetail> lock(quotes);
    return quotes.ReadRecordBufferByCode(ACode, &AQuote, sizeof AQuote);
}

bool TDruneStoreReader::ReadDayBars(uint8_t AMarket, std::string_view ACode, std::vector<TstkDayRec>& ABars) {
    TClientFileManater* m = Market(AMarket);
    if (!m || !m->Day()) return false;
    TstkDataHeaderFull h;
    try {
        return m->Day()->ReadFile(ACode, h, ABars);
    } catch (const std::exception&) {
        // A damaged day file reads as none: the filter then shows the reply unfiltered.
        ABars.clear();
        return false;
    }
}

std::string DruneNameOf(IDruneStore* AStore, uint8_t AMarket, std::string_view ACode) {
    std::string name;
    if (!AStore || (AMarket != MARKET_SH && AMarket != MARKET_SZ)) return name;
    // Drops whatever a failed read may have left, so callers see a full name or an empty one.
    if (!AStore->ReadName(AMarket, ACode, name)) name.clear();
    return name;
}

TDateTime DruneIntToDate(int ADate) {
    TDateTime d = 0;
    // 20240315 splits into 2024, 3 and 15; 20240231 is refused by TryEncodeDate and gives 0, the
    // same as no date.
    if (ADate <= 0 || !TryEncodeDate(ADate / 10000, ADate / 100 % 100, ADate % 100, d)) return 0;
    return d;
}

int32_t DruneSortText(const TDruneListRec& ARec, bool AWithSort6) {
    return int32_t(ARec.Sort1) * 1 + int32_t(ARec.Sort2) * 2 + int32_t(ARec.Sort3) * 4 +
           int32_t(ARec.Sort4) * 8 + int32_t(ARec.Sort5) * 16 + (AWithSort6 ? int32_t(ARec.Sort6) * 32 : 0);
}

namespace {

// A code field as bytes: codes are ASCII; anything else becomes '?', so it never matches a code.
std::string AsciiOf(std::u16string_view AText) {
    std::string out;
    out.reserve(AText.size());
    // One byte for each UTF-16 unit, so the length and the positions stay the same.
    for (char16_t c : AText) out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

std::string Field(std::u16string_view ARow, int AIndex) {
    return AsciiOf(GetDataByIndex(ARow, AIndex));
}

float FloatField(std::u16string_view ARow, int AIndex) {
    return float(GetDataByIndex(ARow, AIndex, 0.0));
}

uint8_t MarketField(std::u16string_view ARow, int AIndex, int ADefault) {
    const int m = GetDataByIndex(ARow, AIndex, ADefault);
    // A plain cast would wrap 257 to 1, a real market; out of range gives 0, for which no name is
    // looked up.
    return m >= 0 && m <= 255 ? uint8_t(m) : 0;
}

std::u16string Format(const char* AFormat, double A, double B) {
    char buf[96];
    // The largest float has 39 digits before the point, so two of them with signs, decimals and
    // punctuation fit in 96 bytes.
    std::snprintf(buf, sizeof buf, AFormat, A, B);
    std::u16string out;
    for (const char* p = buf; *p; ++p) out.push_back(char16_t(static_cast<unsigned char>(*p)));
    return out;
}

}  // namespace

// Layout A has no values for LJRise, YLW, ZCW, IsRecomm, Sort6 and ZLCB and leaves them untouched,
// so the caller must hand in a zeroed record.
void DruneParseA(IDruneStore* AStore, TDruneListRec* ARec, std::u16string_view ARow) {
    const std::string code = Field(ARow, 0).substr(0, 6);
    DruneSetText(ARec->Code, code);
    ARec->Market = MarketField(ARow, 1, 0);
    ARec->TDate = DruneIntToDate(GetDataByIndex(ARow, 2, 0));
    const int mask = GetDataByIndex(ARow, 3, 0);
    ARec->Sort1 = mask & 1;
    ARec->Sort2 = mask & 2;
    ARec->Sort3 = mask & 4;
    ARec->Sort4 = mask & 8;
    ARec->Sort5 = mask & 16;
    // Rebuilt from the five flags, which drops higher bits: a mask of 37 sets Sort1 and Sort3 and
    // gives 5, not 37.
    ARec->SortText = DruneSortText(*ARec, false);
    ARec->LastPrice = FloatField(ARow, 4);
    DruneSetText(ARec->Name, DruneNameOf(AStore, ARec->Market, code).substr(0, 8));
}

void DruneParseB(TDruneZSBGRec* ARec, std::u16string_view ARow) {
    ARec->Tbl1 = GetDataByIndex(ARow, 0, 0);
    ARec->ID1 = GetDataByIndex(ARow, 1, 0);
    ARec->Title1 = GetDataByIndex(ARow, 2);
}

void DruneParseC(IDruneStore* AStore, TDruneSYRec* ARec, std::u16string_view ARow) {
    const std::string code = Field(ARow, 0);
    ARec->Code.Assign(code);
    ARec->Mkt = MarketField(ARow, 1, 0);
    ARec->D3 = FloatField(ARow, 2);
    ARec->D5 = FloatField(ARow, 3);
    ARec->Date = DruneIntToDate(GetDataByIndex(ARow, 4, 0));
    // Uses the code as stored, so the name belongs to the code the record shows.
    ARec->Name.Assign(DruneNameOf(AStore, ARec->Mkt, ARec->Code.View()));
}

// Leaves ScoreText and LimitText alone; a market field that is filled but unusable gives 0 and so
// no name, unlike an empty one.
void DruneParseE(IDruneStore* AStore, TDruneYXBRec* ARec, std::u16string_view ARow) {
    const std::string code = Field(ARow, 0);
    ARec->Code.Assign(code);
    // An empty market field means Shanghai.
    ARec->Mkt = GetDataByIndex(ARow, 1).empty() ? MARKET_SH : MarketField(ARow, 1, 0);
    ARec->Date = DruneIntToDate(GetDataByIndex(ARow, 2, 0));
    ARec->Score = FloatField(ARow, 3);
    ARec->IncSco = FloatField(ARow, 4);
    ARec->Uplimit = FloatField(ARow, 5);
    ARec->DownLimit = FloatField(ARow, 6);
    ARec->Remark = GetDataByIndex(ARow, 7);
    ARec->Name = DruneNameOf(AStore, ARec->Mkt, code);
}

// Layout E plus two display texts, which need the numbers parsed first: score 85 with 2.5 reads
// "85(2.5)", limits 10 and 5 read "10.0/5.0".
void DruneParseD(IDruneStore* AStore, TDruneYXBRec* ARec, std::u16string_view ARow) {
    DruneParseE(AStore, ARec, ARow);
    ARec->ScoreText = Format("%.0f(%.1f)", ARec->Score, ARec->IncSco);
    ARec->LimitText = Format("%.1f/%.1f", ARec->Uplimit, ARec->DownLimit);
}

void DruneParsePanelRow(IDruneStore* AStore, TDrunePanelRow* ARec, std::u16string_view ARow) {
    ARec->Code = GetDataByIndex(ARow, 0);
    ARec->Market = MarketField(ARow, 1, 0);
    ARec->Date = GetDataByIndex(ARow, 2, 0);
    ARec->PoolText = GetDataByIndex(ARow, 3);
    ARec->Rise = GetDataByIndex(ARow, 4, 0.0);
    // The record keeps the code as UTF-16; only the lookup needs it as bytes.
    ARec->Name = DruneNameOf(AStore, ARec->Market, AsciiOf(ARec->Code));
}

void DruneParsePoolRow(IDruneStore* AStore, TDrunePoolReplyRow* ARec, std::u16string_view ARow) {
    // The default is -1 because 0 is a real pool, which would otherwise collect rows without a
    // number.
    ARec->Pool = GetDataByIndex(ARow, 0, -1);
    ARec->Caption = GetDataByIndex(ARow, 1);
    ARec->PoolDate = GetDataByIndex(ARow, 2, 0);
    TDrunePoolRec& r = ARec->Rec;
    // Clears a reused record, gains included, and zeroes the last byte of UserType, which the
    // bounded write below does not reach.
    r = TDrunePoolRec{};
    r.Code.Assign(Field(ARow, 3));
    r.Market = MarketField(ARow, 4, 0);
    const int picked = GetDataByIndex(ARow, 5, 0);
    // A negative day would turn into a huge unsigned one, -1 into 4294967295, so it is stored as
    // 0.
    r.TDate = picked > 0 ? uint32_t(picked) : 0;
    r.PoolNo = GetDataByIndex(ARow, 6, 0);
    r.LastPrice = FloatField(ARow, 7);
    r.ZLW = FloatField(ARow, 8);
    r.ZSW = FloatField(ARow, 9);
    r.ZLCB = FloatField(ARow, 10);
    // Keeps the mask as received, while the flags take bits 0 to 5: 34 sets Sort2 and Sort6.
    r.Sort = GetDataByIndex(ARow, 11, 0);
    r.Sort1 = r.Sort & 1;
    r.Sort2 = r.Sort & 2;
    r.Sort3 = r.Sort & 4;
    r.Sort4 = r.Sort & 8;
    r.Sort5 = r.Sort & 16;
    r.Sort6 = r.Sort & 32;
    // Five characters and the zero fill the field, so "09:45:30" would be kept as "09:45".
    DruneSetText(r.Time, Field(ARow, 12));
    // Room for 20 bytes and the zero; a double-byte character is never cut in half.
    stktext::writeField(r.UserType, sizeof r.UserType - 1, Utf16ToAnsi(GetDataByIndex(ARow, 13)));
    r.Name.Assign(DruneNameOf(AStore, r.Market, r.Code.View()));
}
