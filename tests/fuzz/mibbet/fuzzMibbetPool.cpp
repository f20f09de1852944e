// The pool reply reader: the input is the GBK reply. Every record must end with "ГΕ", follow the
// one before without a gap and lie inside the text; there is one record per such pair, and no
// code holds a field end.
#include <cstdint>
#include <cstdlib>

#include "JMWProtocol_V1_Text.h"
#include "MibbetPool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = DecodeReplyText(reinterpret_cast<const char*>(data), size);
    const std::u16string_view view(text);
    size_t pairs = 0;
    for (size_t p = view.find(C_ROW_TAIL); p != std::u16string_view::npos; p = view.find(C_ROW_TAIL, p + 2))
        ++pairs;
    const auto records = MibbetPoolRecords(view);
    if (records.size() != pairs) std::abort();
    size_t next = 0;
    for (const auto& r : records) {
        if (r.Start != next || r.Pos < r.Start || r.Pos + 2 > view.size()) std::abort();
        if (r.Text.data() != view.data() + r.Start || r.Text.size() != r.Pos + 2 - r.Start) std::abort();
        if (r.Text.substr(r.Text.size() - 2) != C_ROW_TAIL) std::abort();
        if (r.Code.find(C_FIELD_END) != std::u16string::npos) std::abort();
        next = r.Pos + 2;
    }
    return 0;
}
