// A stock's day file and big-order day file as found on disk: read whole and by header, then
// appended to, after which the file must hold every whole record it had before the append's
// position and agree with its header.
#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "stkDayFiles.h"

#include "../fuzzFiles.h"

namespace fs = std::filesystem;

namespace {

const fs::path& root() {
    return fuzzfiles::scratchRoot("fuzz-dayfile-");
}

void put(const fs::path& file, const uint8_t* data, size_t size) {
    fuzzfiles::putFile(file, data, size);
}

// Consistent after a write: size = 149 + Count x record size, Len = Count x record size.
void check(const fs::path& file, uint32_t recSize) {
    std::ifstream in(file, std::ios::binary);
    TstkDataHeaderFull h{};
    in.read(reinterpret_cast<char*>(&h), sizeof h);
    if (!in || uint64_t(h.Len) != uint64_t(h.Count) * recSize || fs::file_size(file) != 149 + uint64_t(h.Len))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept for the whole run and never destroyed: store objects are not torn down at exit.
    static TstkQuickIndex& index = *new TstkQuickIndex(1000);
    static TCachedFile_DayData& day = *new TCachedFile_DayData(1, "", "", (root() / "Minute.dat").string(),
                                                               (root() / "Day").string(), &index);
    static TCachedFile_IlvoDataDay& ivd = *new TCachedFile_IlvoDataDay(
        1, (root() / "IlvoDetail.dat").string(), (root() / "IlvoMinute.dat").string(),
        (root() / "IlvoDay").string(), &index);
    const fs::path dayFile = root() / "Day/600000.day", ivdFile = root() / "IlvoDay/600000.ivd";
    put(dayFile, data, size);
    put(ivdFile, data, size);

    TstkDataHeaderFull h;
    std::vector<TstkDayRec> bars;
    std::vector<TstkIlvoDataDay> recs;
    std::vector<uint8_t> bytes;
    uint32_t date, count;
    day.ReadFile("600000", h);
    day.ReadFile("600000", h, bars);
    day.GetLastDate("600000", date, count);
    day.ReadFile(std::string_view("600000.day"), bytes);
    ivd.ReadByCode("600000", h);
    try {
        ivd.ReadByCode("600000", h, recs);
    } catch (const EReadError&) {
    }

    // An index from the input's last byte: after the last record (-1) or at a small position.
    const int at = size ? int(data[size - 1] % 40) - 1 : -1;
    const TstkDayRec bar = TstkDayRec::Create(99999999, 1, 2, 0.5f, 1.5f, 10, 20);
    try {
        if (day.Append("600000", 1, &bar, at, 1)) check(dayFile, 28);
    } catch (const EStreamError&) {
    }
    const TstkIlvoDataDay rec = TstkIlvoDataDay::Create(99999999, 1, 2, 3, 4);
    try {
        if (ivd.Append("600000", 1, TstkIlvoDataDay{}, &rec, at, 1)) check(ivdFile, 20);
    } catch (const EStreamError&) {
    }
    day.ReadFile("600000", h, bars);
    return 0;
}
