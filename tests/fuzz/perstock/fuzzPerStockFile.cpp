// Per-stock store files and a user's diagnosis history file as found on disk. The first input
// byte picks the kind; the rest is the file. Each is read (a clean error or records within the
// file), then a batch is written at the stored count and the file must agree with its header.
#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "stkStockStores.h"
#include "stkVoskHisFile.h"

#include "../fuzzFiles.h"

namespace fs = std::filesystem;

namespace {

// Feeds one input to one kind of store: four managers share the template exercise, while the score
// file and the history file have their own short sequences. Each file is put where its store looks
// for stock 600000, or under user for the history. An EStreamError counts as a clean refusal; a
// result that contradicts the file traps.
const fs::path& root() {
    return fuzzfiles::scratchRoot("fuzz-perstock-");
}

void put(const fs::path& file, const uint8_t* data, size_t size) {
    fuzzfiles::putFile(file, data, size);
}

// M supplies TRecord, ReadByCode, LoadBSP and AppendData. The damaged file is read first, because
// the append changes it.
template <class M>
void exercise(M& m, const fs::path& file, const uint8_t* data, size_t size) {
    using R = typename M::TRecord;
    put(file, data, size);
    TstkDataHeaderFull h{};
    std::vector<R> recs;
    try {
        // Records must fit behind the 149 header bytes: with 20-byte records, a file of 189 bytes
        // can yield at most two.
        if (m.ReadByCode("600000", 1, h, recs) &&
            uint64_t(recs.size()) * sizeof(R) + 149 > fs::file_size(file))
            __builtin_trap();
    } catch (const EStreamError&) {
    }
    TstkCode code{};
    code = "600000";
    try {
        m.LoadBSP(1, code, h, recs);
    } catch (const EStreamError&) {
    }
    TstkDataHeaderFull head{};
    const bool had = m.ReadByCode("600000", 1, head);
    R r{};
    std::memset(&r, 0x11, sizeof r);
    // The batch goes in at the stored count while that is at most 100, otherwise at 0: a Count of
    // 37 gives 37, while 5000 or an unreadable header gives 0.
    const uint32_t count = had && head.Count <= 100 ? head.Count : 0;
    if (m.AppendData("600000", 1, int(count), 1, 20300101, 1, &r)) {
        std::ifstream in(file, std::ios::binary);
        TstkDataHeaderFull after{};
        in.read(reinterpret_cast<char*>(&after), sizeof after);
        // Len must match Count exactly, but the file may be longer than the header says, since a
        // batch written at 0 can leave old bytes behind it.
        if (!in || uint64_t(after.Len) != uint64_t(after.Count) * sizeof(R) ||
            fs::file_size(file) < 149 + uint64_t(after.Len))
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The stores are made on the first input, reused for later ones and never deleted, so no
    // destructor runs at exit.
    static TstkCQManager& cq =
        *new TstkCQManager(nullptr, "", (root() / "sh").string(), (root() / "sz").string(), "");
    static TstkBSPManager& bsp =
        *new TstkBSPManager(nullptr, "", (root() / "sh").string(), (root() / "sz").string(), "");
    static TstkPEManager& pe =
        *new TstkPEManager(nullptr, "", (root() / "sh").string(), (root() / "sz").string());
    static TstkMActManager& mact =
        *new TstkMActManager(nullptr, "", (root() / "sh").string(), (root() / "sz").string());
    static TCachedFile_ScoreDay& score = *new TCachedFile_ScoreDay("", (root() / "score").string());
    // The remainder runs from 0 to 5, so a first byte of 7 picks kind 1, and 5 falls to the
    // default branch.
    const uint8_t kind = data[0] % 6;
    ++data;
    --size;
    switch (kind) {
        case 0:
            exercise(cq, root() / "sh/600000.cq", data, size);
            break;
        case 1:
            exercise(bsp, root() / "sh/600000.bsp", data, size);
            break;
        case 2:
            exercise(pe, root() / "sh/600000.pe", data, size);
            break;
        case 3:
            exercise(mact, root() / "sh/600000.MAct", data, size);
            break;
        case 4: {
            put(root() / "score/600000.sco", data, size);
            std::vector<TstkScoreDayRec> recs;
            try {
                score.ReadByCode("600000", recs);
            } catch (const EStreamError&) {
            }
            score.AppendData("600000", 20300101, 1.0f, 1);
            break;
        }
        default: {
            const fs::path file = root() / "user/vosk.dat";
            put(file, data, size);
            try {
                // The constructor does the reading: it either throws or must leave as many entries
                // in Data as the header counts.
                TVoskHisFile v(file.string());
                if (v.Data.size() != v.Head.Count) __builtin_trap();
            } catch (const EStreamError&) {
            }
            break;
        }
    }
    return 0;
}
