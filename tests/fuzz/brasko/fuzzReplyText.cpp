// Reply text through every reader of it. The input: byte 0 holds options (bit 0: grave accents
// end the fields, bit 1: build the code-table file, bit 2: the text is UTF-8 rather than the
// GBK of the wire), the rest is the text. The two decoders of the wire text agree; every row the
// walk gives ends with "ГΕ", lies inside the text and follows the one before, and the walk
// accounts for the whole text; each field the field reader gives is the one FindReplyField finds
// at its index, and the readers by index convert what the conversions convert.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "CodeTableFile_V1.h"
#include "JMWProtocol_V1_Text.h"

namespace {

// The conversions of one field, and the readers by index over its row that must agree with them.
void convert(std::u16string_view row, int index, std::u16string_view field) {
    const std::u16string_view trimmed = TrimReplyField(field);
    if (GetDataByIndex(row, index) != trimmed) std::abort();
    int i = 0;
    const bool isInt = TryReplyStrToInt(trimmed, i);
    if (GetDataByIndex(row, index, isInt ? ~i : 7) != (isInt ? i : 7)) std::abort();
    double d = 0;
    if (TryReplyStrToFloat(trimmed, d) && !std::isfinite(d)) std::abort();
    bool b = false;
    const bool isBool = TryReplyStrToBool(field, b);
    if (GetDataByIndex(row, index, !b) != (isBool ? b : !b)) std::abort();
    TReplyDateTime r;
    if (TryReplyStrToDateTime(trimmed, r)) {
        if (r.HasDate() && (r.Month < 1 || r.Month > 12 || r.Day < 1 || r.Day > 31)) std::abort();
        if (r.Hour < 0 || r.Hour > 23 || r.Minute < 0 || r.Minute > 59 || r.Second < 0 || r.Second > 59 ||
            r.MSec < 0 || r.MSec > 999)
            std::abort();
    }
    TDateTime dt;
    (void)TryReplyStrToDateTime(trimmed, dt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t options = data[0];
    const std::string_view raw(reinterpret_cast<const char*>(data + 1), size - 1);
    std::u16string text;
    if (options & 4) {
        text = Utf8ToUtf16(raw);
        if (text.size() > raw.size()) std::abort();  // never more units than bytes
    } else {
        text = DecodeReplyText(raw);
        if (text != DecodeReplyText(raw.data(), raw.size())) std::abort();
    }
    if (options & 1) ReplaceGraveFieldEnds(text);

    TReplyRowReader reader(text);
    std::u16string_view row;
    size_t covered = 0;
    while (reader.Next(row)) {
        if (row.size() < 2 || row.substr(row.size() - 2) != C_ROW_TAIL) std::abort();
        if (row.data() != text.data() + covered) std::abort();  // rows follow each other
        covered += row.size();
        TReplyFieldReader fields(row);
        std::u16string_view field, found;
        int index = 0;
        for (; fields.Next(field); ++index) {
            if (field.find(C_FIELD_END) != std::u16string_view::npos) std::abort();
            if (!FindReplyField(row, index, found) || found.data() != field.data() || found != field)
                std::abort();
            if (index < 8) convert(row, index, field);
        }
        if (FindReplyField(row, index, found) || FindReplyField(row, -1, found)) std::abort();
    }
    if (HasReplyRows(text) != (reader.RowsRead() > 0 || reader.Stop() == TReplyRowStop::rsMalformedRow))
        std::abort();
    if (reader.Refused() && reader.StopOffset() != covered) std::abort();
    (void)reader.Describe("fuzz");
    if (options & 2) {
        const TCodeTableBuild b = BuildCodeTableFile(text);
        if (b.Bytes.size() != 4 + size_t(b.Records) * 22 || b.Records > C_CODE_TABLE_CAPACITY) std::abort();
    }
    return 0;
}
