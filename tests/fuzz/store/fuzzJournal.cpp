// The ex-rights journal as found on disk: mapped (set aside when its size disagrees with its
// header), its batches read, one batch appended and the file mapped again. A journal in use
// always ends where its header says; a damaged one is kept whole beside it.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzzScratchFile.h"
#include "stkStockStores.h"

namespace {

const std::string& path() {
    return fuzzScratchFile("fuzz-journal-");
}

constexpr uint32_t kBatch = sizeof(TstkCQRec2_Data);

void expectWhole(const TStoreHeaderFile& j) {
    const TstkDataHeaderFull* h = j.GetHead();
    if (!h) std::abort();
    std::error_code ec;
    if (h->DataPos != 149 || 149 + uint64_t(h->Len) != std::filesystem::file_size(path(), ec)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::filesystem::remove(path() + ".bad");
    {
        std::ofstream out(path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TStoreHeaderFile j(path(), kBatch);
    j.RemapFile();
    std::error_code ec;
    if (std::filesystem::exists(path() + ".bad", ec) &&
        std::filesystem::file_size(path() + ".bad", ec) != size)
        std::abort();
    expectWhole(j);
    for (int i = -1; i < 4; ++i)
        if (uint8_t* b = j.GetRecords(i)) (void)b[kBatch - 1];
    static TstkCQRec2_Data batch{};
    batch.Count = 1;
    if (j.AppendBatch(&batch, 20240106)) {
        j.RemapFile();
        expectWhole(j);
        if (!j.GetRecords(int(j.GetHead()->Len / kBatch) - 1)) std::abort();
    }
    j.WriteHead(20240107, 0, 99);
    return 0;
}
