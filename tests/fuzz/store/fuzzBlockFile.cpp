// A block-structured day file as found on disk: opened for reading (every stock read), then for
// writing (a record added to the first stock, a new stock added).
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "stkBlockStream.h"

// Writes the input to a scratch file and opens it twice, read-only and then writable, with a new
// object each time. Both passes read every stock the file claims to hold; only the second goes on
// to add data. A refused open ends the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string& path = *new std::string(
        (std::filesystem::temp_directory_path() / ("fuzz-blockfile-" + std::to_string(::getpid()) + ".dat"))
            .string());
    static const bool cleanup = (std::atexit([] { std::filesystem::remove(path); }), true);
    (void)cleanup;
    // The index is 4 * 214 = 856 bytes long, so the data starts at 920.
    constexpr int kIndexPos = 64, kDataPos = 64 + 4 * 214;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<TstkDayRec> buf(600);
    for (bool readOnly : {true, false}) {
        TstkFileLargeDayData f(path);
        try {
            f.Open(kIndexPos, kDataPos, readOnly);
        } catch (const EBlockFileError&) {
            return 0;
        }
        for (int i = 0; i < f.StockCount(); ++i) {
            const std::string code(stktext::untilNul(f.StockHeader(i)->StockCode, 10));
            int count = 0, length = 0;
            // The buffer's size is passed in bytes, room for 600 records, whatever day count the
            // file claims.
            f.ReadStockData(code, buf.data(), int64_t(buf.size() * sizeof(TstkDayRec)), count, length);
            f.GetLastData(code);
        }
        if (readOnly) continue;
        try {
            if (f.StockCount() > 0) {
                const std::string code(stktext::untilNul(f.StockHeader(0)->StockCode, 10));
                // The stock's own DayCount is the position, which is one past its last record.
                f.AddStockData(code, f.StockHeader(0)->DayCount, TstkDayRec::Create(1, 1, 1, 1, 1, 1, 1));
            }
            f.AddStock("600000", size % 600);
        } catch (const EBlockFileError&) {
        } catch (const EStreamError&) {
        }
    }
    return 0;
}
