/*
 * Converts the user's pool between rows and numbered ini keys, and reads or writes it as a file.
 * Loading checks the count, takes the entries one by one, and reports the first problem while
 * keeping the good entries; a damaged file is then moved aside. Saving renders all rows to text
 * first and passes that text through a second ini object that writes the file. Both directions
 * must agree on the key names and the two-letter market prefix.
 */
#include "DruneMyPool.h"

#include <cerrno>
#include <charconv>
#include <system_error>

#include "IniFiles.h"
#include "programPath.h"

namespace {

constexpr std::string_view kSection = "Data";

bool SixDigits(std::string_view ACode) {
    if (ACode.size() != 6) return false;
    for (char c : ACode)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string FloatText(float AValue) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, AValue);
    return std::string(buf, r.ptr);
}

// Missing or non-numeric text gives 0 and is not reported as a problem.
float ReadFloat(const TMemIniFile& AIni, const std::string& AKey) {
    const std::string text = AIni.ReadString(kSection, AKey, "");
    float value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() ? value : 0.0f;
}

// Keeps the first problem only; later ones usually follow from it or repeat it.
void Note(std::string& AProblem, const std::string& AWhat) {
    if (AProblem.empty()) AProblem = AWhat;
}

}  // namespace

TDruneMyPoolLoad DruneLoadMyPool(const std::filesystem::path& AFile, IDruneStore* AStore) {
    TDruneMyPoolLoad out;
    std::error_code ec;
    if (!std::filesystem::exists(AFile, ec)) return out;
    // Declared outside the try so that the entries can be read after it.
    TMemIniFile ini;
    try {
        ini = TMemIniFile(AFile);
    } catch (const std::exception& e) {
        out.Problem = std::string("unreadable: ") + e.what();
    }
    if (out.Problem.empty()) {
        int count = 0;
        if (ini.ValueExists(kSection, "Count")) {
            // The default of -1 makes a count that does not parse fail the range check. A file
            // without Count has no entries and no problem.
            count = ini.ReadInteger(kSection, "Count", -1);
            if (count < 0 || count > C_DRUNE_MYPOOL_MAX) {
                Note(out.Problem,
                     "Count \"" + ini.ReadString(kSection, "Count", "") + "\" is no entry count");
                count = 0;
            }
        }
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            const std::string stock = ini.ReadString(kSection, "Stock" + n, "");
            // "SH600000" gives "600000". The length test keeps substr from throwing on a text
            // shorter than the prefix.
            const std::string code = stock.size() > 2 ? stock.substr(2) : std::string();
            // Codes end up in request texts: an entry without a plain code is not taken.
            if (!SixDigits(code)) {
                Note(out.Problem, "entry " + n + " (\"" + stock + "\") names no six-digit code");
                // Skipping only this entry keeps the rest, so row positions may differ from the
                // entry numbers in the file.
                continue;
            }
            TDruneListRec r{};
            // Everything but "SH" reads as Shenzhen, mirroring the choice in DruneMyPoolText.
            r.Market = stock.compare(0, 2, "SH") == 0 ? MARKET_SH : MARKET_SZ;
            DruneSetText(r.Code, code);
            DruneSetText(r.Name, DruneNameOf(AStore, r.Market, code));
            r.TDate = DruneIntToDate(ini.ReadInteger(kSection, "LastDate" + n, 0));
            r.Sort1 = ini.ReadBool(kSection, "Sort1_" + n, false);
            r.Sort2 = ini.ReadBool(kSection, "Sort2_" + n, false);
            r.Sort3 = ini.ReadBool(kSection, "Sort3_" + n, false);
            r.Sort4 = ini.ReadBool(kSection, "Sort4_" + n, false);
            r.Sort5 = ini.ReadBool(kSection, "Sort5_" + n, false);
            r.Sort6 = ini.ReadBool(kSection, "Sort6_" + n, false);
            r.LastPrice = ReadFloat(ini, "LastPrice" + n);
            // Built from the flags, so it must come after they are set.
            r.SortText = DruneSortText(r, false);
            out.Rows.push_back(r);
        }
    }
    // Done last, once the good entries are in Rows; a failed move does not lose them.
    if (!out.Problem.empty()) out.SetAside = platform::setAside(AFile, ".bad", ec);
    return out;
}

std::string DruneMyPoolText(const std::vector<TDruneListRec>& ARows) {
    TMemIniFile ini;
    for (size_t i = 0; i < ARows.size(); ++i) {
        const TDruneListRec& r = ARows[i];
        const std::string n = std::to_string(i);
        const std::string market = r.Market == MARKET_SH ? "SH" : "SZ";
        ini.WriteString(kSection, "Stock" + n, market + std::string(DruneText(r.Code)));
        ini.WriteInteger(kSection, "LastDate" + n, int32_t(DateTimeToIntDate(r.TDate)));
        ini.WriteString(kSection, "LastPrice" + n, FloatText(r.LastPrice));
        ini.WriteBool(kSection, "Sort1_" + n, r.Sort1);
        ini.WriteBool(kSection, "Sort2_" + n, r.Sort2);
        ini.WriteBool(kSection, "Sort3_" + n, r.Sort3);
        ini.WriteBool(kSection, "Sort4_" + n, r.Sort4);
        ini.WriteBool(kSection, "Sort5_" + n, r.Sort5);
    }
    // Keys run from 0 to Count - 1 without gaps, which is what the loading loop expects.
    ini.WriteInteger(kSection, "Count", int32_t(ARows.size()));
    return ini.GetText();
}

void DruneSaveMyPool(const std::filesystem::path& AFile, const std::vector<TDruneListRec>& ARows) {
    std::error_code ec;
    std::filesystem::create_directories(AFile.parent_path(), ec);
    // An already existing folder is no error for create_directories, so this throws only on a real
    // failure.
    if (ec) throw std::system_error(ec, "cannot create " + AFile.parent_path().string());
    TMemIniFile ini;
    ini.SetText(DruneMyPoolText(ARows));
    // The file name has to be set before UpdateFile, as the object was filled from text and not
    // from a file.
    ini.SetFileName(AFile);
    ini.UpdateFile();
}
