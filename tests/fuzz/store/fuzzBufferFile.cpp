// A buffer file of any kind as found on disk: opened (set aside when damaged), indexed, read by
// code, by position and whole, then rewritten with another record count. The first byte picks the kind; the
// rest is the file.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzzScratchFile.h"
#include "stkRealtimeFiles.h"

namespace {

const std::string& path() {
    return fuzzScratchFile("fuzz-bufferfile-");
}

template <class F>
void exercise(const uint8_t* data, size_t size, TstkQuickIndex& index) {
    using T = typename F::TRecord;
    {
        std::ofstream out(path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::filesystem::remove(path() + ".bad");
    F f(1, path());
    f.SetIndex(&index);
    f.Init(0);
    f.BuildIndex(false);
    // A file set aside as damaged is kept whole, and nothing of it is loaded.
    std::error_code ec;
    if (std::filesystem::exists(path() + ".bad", ec)) {
        if (std::filesystem::file_size(path() + ".bad", ec) != size || f.RecordCount() != 0) std::abort();
    }
    const char* codes[] = {"000000", "000001", "600000", "1", "999999"};
    T rec;
    std::vector<T> all;
    {
        TReadLock<F> lock(f);
        for (const char* c : codes) f.ReadRecordBufferByCode(c, &rec, sizeof rec);
        f.ReadBuffer(all);
        for (int i = -1; i <= f.RecordCount(); ++i) (void)f.GetCodeByIndex(i);
    }
    TWriteLock<F> lock(f);
    f.BuildIndex(true);
    for (const char* c : codes)
        if (f.ReadRecordBufferByCode(c, &rec, sizeof rec)) f.WriteRecordBufferByCode(c, &rec, sizeof rec);
    uint8_t buf[64];
    try {
        f.ReadBuffer(int64_t(size) - 32, buf, sizeof buf);
    } catch (const EBufferFileError&) {
    }
    if constexpr (requires { f.IndexOf("600000"); }) (void)f.IndexOf("600000");
    if constexpr (requires { f.BackupBuffer(); }) f.BackupBuffer();
    if constexpr (requires { f.WriteCode(); }) {
        f.WriteBuffer(size % 260);
        f.ReadBuffer(0, rec);
    }
    // The writer's whole cycle with another count; the index then points into the new view.
    f.SetRecordCount(f.RecordCount() + 1);
    f.Buff(f.RecordCount() - 1) = T{};
    f.WriteBuffer();
    f.WriteHead(20240105, 93000, 0, false);
    f.BuildIndex(true);
    for (const char* c : codes) f.ReadRecordBufferByCode(c, &rec, sizeof rec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept for the whole run and never destroyed: store objects are not torn down at exit.
    static TstkQuickIndex& index = *new TstkQuickIndex(1000000);
    if (size == 0) return 0;
    const uint8_t kind = data[0] % 6;
    ++data;
    --size;
    switch (kind) {
        case 0:
            exercise<TBufferFile_CodeNameEx>(data, size, index);
            break;
        case 1:
            exercise<TBufferFile_ClientDetail>(data, size, index);
            break;
        case 2:
            exercise<TBufferFile_MinuteKData>(data, size, index);
            break;
        case 3:
            exercise<TBufferFile_IlvoDetail>(data, size, index);
            break;
        case 4:
            exercise<TBufferFile_IlvoDataMinute>(data, size, index);
            break;
        default:
            exercise<TBufferFile_Detail>(data, size, index);
            break;
    }
    return 0;
}
