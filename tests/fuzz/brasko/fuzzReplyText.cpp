// Reply text through its readers: the input is the GBK reply (first byte: options). Every row
// the walk gives must end with "ГΕ" and lie inside the text, the walk must account for the
// whole text, and the field readers and the code-table builder must stay inside it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "CodeTableFile_V1.h"
#include "JMWProtocol_V1_Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t options = data[0];
    std::u16string text = DecodeReplyText(reinterpret_cast<const char*>(data + 1), size - 1);
    if (options & 1) ReplaceGraveFieldEnds(text);

    TReplyRowReader reader(text);
    std::u16string_view row;
    size_t covered = 0;
    while (reader.Next(row)) {
        if (row.size() < 2 || row.substr(row.size() - 2) != C_ROW_TAIL) std::abort();
        if (row.data() != text.data() + covered) std::abort();  // rows follow each other
        covered += row.size();
        for (int i = -1; i < 6; ++i) {
            std::u16string f = GetDataByIndex(row, i);
            if (f.find(C_FIELD_END) != std::u16string::npos) std::abort();
            (void)GetDataByIndex(row, i, 0);
            (void)GetDataByIndex(row, i, 0.0);
            (void)GetDataByIndex(row, i, false);
            TDateTime dt;
            (void)TryReplyStrToDateTime(f, dt);
        }
    }
    if (reader.Refused() && reader.StopOffset() != covered) std::abort();
    (void)reader.Describe("fuzz");
    if (options & 2) {
        const TCodeTableBuild b = BuildCodeTableFile(text);
        if (b.Bytes.size() != 4 + size_t(b.Records) * 22 || b.Records > C_CODE_TABLE_CAPACITY) std::abort();
    }
    return 0;
}
