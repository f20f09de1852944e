/*
 * Keeps ex-rights events per stock in memory and moves the whole table to and from one file. FList
 * holds the keys and events in list order, and FIndex maps the upper-cased keys to positions in
 * it, so a change of positions must reach both. Saving checks the keys, builds the file's bytes in
 * memory and renames a finished copy into place. Loading parses into a separate list and replaces
 * FList only when nothing is wrong with the file.
 */
#include "Stock.CQ.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "FileStream.h"
#include "FrameworkLog.h"

TstkCQData TstkCQData::FromStore(const TstkCQRec& ARec) noexcept {
    TstkCQData d;
    d.FDate = ARec.Date;
    d.v1_Dividend = ARec.Dividend;
    // Bonus 0.5 and extension 0.25 become 0.75; the two parts cannot be told apart afterwards.
    d.v2_Bonus_Extension = ARec.Bonus + ARec.Extension;
    d.v4_Issue = ARec.Issue;
    d.v5_IssuePrice = ARec.IssuePrice;
    return d;
}

namespace Stock::CQ {

namespace {

constexpr size_t kHead = sizeof(TstkDataHeaderFull);

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return u;
}

void refuse(const std::string& AFile, const std::string& AWhy, const char* AWhat) {
    FrameworkLog("ex-rights table \"" + AFile + "\" " + AWhat + ": " + AWhy);
}

}  // namespace

int TstkCQManager::IndexOf(std::string_view ACode) const {
    const auto it = FIndex.find(upper(ACode));
    return it == FIndex.end() ? -1 : it->second;
}

int TstkCQManager::Add(std::string_view ACode) {
    const int i = IndexOf(ACode);
    if (i >= 0) return i;
    FList.emplace_back(std::string(ACode), std::vector<TstkCQData>{});
    // FList keeps the key as first spelled and only the index is upper-cased, so sh600000 later
    // finds SH600000.
    FIndex.emplace(upper(ACode), Count() - 1);
    return Count() - 1;
}

int TstkCQManager::Add(std::string_view ACode, int ADate, float AFH, float ASG, float APG, float APGPrice) {
    std::vector<TstkCQData>& list = FList[size_t(Add(ACode))].second;
    TstkCQData r;
    r.FDate = uint32_t(ADate);
    r.v1_Dividend = AFH;
    r.v2_Bonus_Extension = ASG;
    r.v4_Issue = APG;
    r.v5_IssuePrice = APGPrice;
    const auto at =
        std::find_if(list.begin(), list.end(), [&](const TstkCQData& e) { return e.FDate >= r.FDate; });
    // Taken before the insert, which may move the list's storage and invalidate the iterator. With
    // events of 20200101 and 20210101 held, a new one of 20210101 gets position 1.
    const auto pos = at - list.begin();
    list.insert(at, r);
    return int(pos);
}

int TstkCQManager::Add(std::string_view ACode, TDateTime ADate, float AFH, float ASG, float APG,
                       float APGPrice) {
    return Add(ACode, int(DateTimeToIntDate(ADate)), AFH, ASG, APG, APGPrice);
}

void TstkCQManager::Clear() {
    FList.clear();
    FIndex.clear();
}

void TstkCQManager::Reindex() {
    FIndex.clear();
    for (size_t i = 0; i < FList.size(); ++i) FIndex.emplace(upper(FList[i].first), int(i));
}

bool TstkCQManager::GetDataByCode(std::string_view ACode, uint8_t AMarket,
                                  std::vector<TstkCQData>& AData) const {
    AData.clear();
    const int i = IndexOf(std::string(AMarket == MARKET_SH ? "SH" : "SZ") + std::string(ACode));
    if (i < 0) return false;
    AData = FList[size_t(i)].second;
    return true;
}

bool TstkCQManager::SaveToFile(const std::string& AFile) const {
    // Readers step over keys in fixed strides of 8 bytes, so one key of another length would shift
    // everything behind it.
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].first.size() != KeyLength) {
            refuse(AFile,
                   "key " + std::to_string(i + 1) + " \"" + FList[i].first + "\" is " +
                       std::to_string(FList[i].first.size()) + " bytes, not 8",
                   "not written");
            return false;
        }
    std::string bytes(kHead, '\0');
    TstkDataHeaderFull h{};
    h.DataPos = uint32_t(kHead);
    h.Count = uint32_t(FList.size());
    std::memcpy(bytes.data(), &h, kHead);
    for (const auto& [key, recs] : FList) {
        bytes += key;
        const int32_t n = int32_t(recs.size());
        bytes.append(reinterpret_cast<const char*>(&n), sizeof n);
        // The records go out as they lie in memory, which relies on the packed 20-byte layout; a
        // key with 3 events takes 8 + 4 + 60 = 72 bytes.
        bytes.append(reinterpret_cast<const char*>(recs.data()), recs.size() * RecSize);
    }
    // Readers never meet half a table: the whole file goes in under a temporary name first.
    const std::string tmp = AFile + ".tmp";
    try {
        {
            TFileStream out(tmp, fmCreate);
            out.WriteBuffer(bytes.data(), bytes.size());
            // The bytes must reach the disk before the rename, or a crash could leave the final
            // name on an incomplete file.
            if (::fsync(out.Handle()) != 0) throw EWriteError("Stream write error");
        }
        std::filesystem::rename(tmp, AFile);
    } catch (...) {
        std::error_code ec;
        // The error-code form does not throw, so a failed removal cannot hide the error raised
        // again below.
        std::filesystem::remove(tmp, ec);
        throw;
    }
    return true;
}

// Walks the file key by key and returns the first fault as text. On a fault AKeys may already hold
// the keys before it, so callers must test the result first.
std::string TstkCQManager::ParseFile(std::string_view AData,
                                     std::vector<std::pair<std::string, std::vector<TstkCQData>>>& AKeys) {
    AKeys.clear();
    if (AData.size() < kHead)
        return std::to_string(AData.size()) + " bytes, shorter than the 149-byte header";
    TstkDataHeaderFull h;
    std::memcpy(&h, AData.data(), kHead);
    std::unordered_map<std::string, int> seen;
    size_t pos = kHead;
    while (pos < AData.size()) {
        const std::string n = std::to_string(AKeys.size() + 1);
        const size_t left = AData.size() - pos;
        if (left < KeyLength)
            return "key " + n + " is cut off after " + std::to_string(left) + " of 8 bytes at offset " +
                   std::to_string(pos);
        std::string key(AData.substr(pos, KeyLength));
        pos += KeyLength;
        if (AData.size() - pos < 4)
            return "the event count of key " + n + " is cut off at offset " + std::to_string(pos);
        int32_t count;
        // Copied bytewise because the counts are not aligned: the first lies at offset 149 + 8 =
        // 157.
        std::memcpy(&count, AData.data() + pos, 4);
        pos += 4;
        if (count < 0) return "key " + n + " counts " + std::to_string(count) + " events";
        // Compared in 64 bits so the product cannot wrap, and before the list is allocated, so a
        // damaged count cannot demand huge memory. A count of 3 with 59 bytes left is refused.
        if (uint64_t(count) * RecSize > AData.size() - pos)
            return "key " + n + " counts " + std::to_string(count) + " events, " +
                   std::to_string(AData.size() - pos) + " bytes follow it";
        // Compared upper-cased as in FIndex, where two spellings of one key would share a single
        // entry.
        if (!seen.emplace(upper(key), int(AKeys.size())).second)
            return "key " + n + " \"" + key + "\" comes twice";
        std::vector<TstkCQData> recs(static_cast<size_t>(count));
        if (count) std::memcpy(static_cast<void*>(recs.data()), AData.data() + pos, size_t(count) * RecSize);
        pos += size_t(count) * RecSize;
        AKeys.emplace_back(std::move(key), std::move(recs));
    }
    // Catches a file cut exactly between two keys, which the checks in the loop cannot notice.
    if (h.Count != AKeys.size())
        return "the header counts " + std::to_string(h.Count) + " keys, the file holds " +
               std::to_string(AKeys.size());
    return {};
}

bool TstkCQManager::LoadFromFile(const std::string& AFile) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(AFile, ec)) return false;
    std::string bytes;
    {
        TFileStream in(AFile, fmOpenRead | fmShareDenyWrite);
        bytes.resize(size_t(in.Size()));
        // Trims the buffer to the bytes really read, so a short read is not parsed as trailing
        // zeros.
        bytes.resize(in.Read(bytes.data(), bytes.size()));
    }
    std::vector<std::pair<std::string, std::vector<TstkCQData>>> keys;
    const std::string why = ParseFile(bytes, keys);
    if (!why.empty()) {
        refuse(AFile, why, "refused, the table keeps what it held");
        return false;
    }
    FList = std::move(keys);
    // The old index holds positions in the replaced list, so it must be rebuilt before any lookup.
    Reindex();
    return true;
}

}  // namespace Stock::CQ
