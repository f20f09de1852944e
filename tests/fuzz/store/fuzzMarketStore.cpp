// A market's store as found on disk: the code table and one of the four files that follow it
// (minutes, quotes, big-order totals, big-order minutes) taken from the input, the others
// missing. Once the store is open, every one of the four carries the code table's date and
// count whenever the table holds a day's list; a damaged file is set aside whole.
//
// Input: byte 0 picks the companion, bytes 1 and 2 the length of the code table (at most 64
// records' worth: the companions are set up at the table's count), the rest is the companion.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../fuzzFiles.h"
#include "stkFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxTable = sizeof(TstkDataHeaderFull) + 64 * sizeof(TstkCodeNameEx);
const char* const kCompanions[] = {"Minute.dat", "Detail.dat", "IlvoDetail.dat", "IlvoMinute.dat"};

template <class F>
void follows(const F& AFile, const TstkDataHeaderFull& ATable) {
    const TstkDataHeaderFull* h = AFile.Head();
    if (!h || h->Date != ATable.Date || h->Count != ATable.Count ||
        AFile.MappedSize() != sizeof(TstkDataHeaderFull) + uint64_t(h->Count) * sizeof(typename F::TRecord))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& root = fuzzfiles::scratchRoot("fuzz-marketstore-");
    if (size < 3) return 0;
    const size_t which = data[0] % 4;
    size_t table = size_t(data[1]) | size_t(data[2]) << 8;
    table = std::min({table, kMaxTable, size - 3});
    std::error_code ec;
    fs::remove_all(root, ec);
    const fs::path folder = root / "data/sh";
    fuzzfiles::putFile(folder / "CodeNameEx.dat", data + 3, table);
    fuzzfiles::putFile(folder / kCompanions[which], data + 3 + table, size - 3 - table);

    TClientFileManater sh(MARKET_SH, TClientStorePaths::ForMarket(MARKET_SH, root.string() + "/"));
    for (const char* name : {"CodeNameEx.dat", kCompanions[which]}) {
        const fs::path bad = folder / (std::string(name) + ".bad");
        const size_t expected = name == kCompanions[which] ? size - 3 - table : table;
        if (fs::exists(bad, ec) && fs::file_size(bad, ec) != expected) std::abort();
    }
    const TstkDataHeaderFull* t = sh.CodeName()->Head();
    if (!t || t->DataPos != sizeof(TstkDataHeaderFull) || t->Date == 0) return 0;
    follows(*sh.Minute(), *t);
    follows(*sh.Detail(), *t);
    follows(*sh.IlvoDetail(), *t);
    follows(*sh.IlvoMinute(), *t);
    return 0;
}
