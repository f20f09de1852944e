// The feed's readers of the exchanges' dBASE quote files: any bytes, read as either exchange's
// file, give a layout, a snapshot and a conversion, or a refusal; never a read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "dateTime.h"
#include "dbfQuoteFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    for (uint8_t market : {uint8_t(1), uint8_t(2)}) {
        (void)quotefeed::ReadDbfLayout(bytes, quotefeed::RowLengthOf(market));
        if (!quotefeed::ReadSnapshot(market, bytes)) continue;
        try {
            const auto r = quotefeed::ConvertQuoteFile(market, bytes, {true, true, true}, {});
            (void)quotefeed::BulkText(r.Bulk);
        } catch (const EConvertError&) {
        }
    }
    return 0;
}
