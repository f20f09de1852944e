// The pool reply reader: the input is the GBK reply. Every record must end with "ГΕ", hold no
// other record end, follow the one before without a gap and lie inside the text, and no code
// holds a field end. A walk that is not refused has read one record per record end and left
// only blanks behind; a refused one has left something that is not blank, and says so.
#include <cstdint>
#include <cstdlib>

#include "JMWProtocol_V1_Text.h"
#include "MibbetPool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = DecodeReplyText(reinterpret_cast<const char*>(data), size);
    const std::u16string_view view(text);
    size_t pairs = 0, ends = 0;
    for (size_t p = view.find(C_ROW_TAIL); p != std::u16string_view::npos; p = view.find(C_ROW_TAIL, p + 2))
        ++pairs;
    for (char16_t c : view) ends += c == C_ROW_END;
    std::string refusal;
    const auto records = MibbetPoolRecords(view, &refusal);
    if (records.size() > pairs) std::abort();
    size_t next = 0;
    for (const auto& r : records) {
        if (r.Start != next || r.Pos < r.Start || r.Pos + 2 > view.size()) std::abort();
        if (r.Text.data() != view.data() + r.Start || r.Text.size() != r.Pos + 2 - r.Start) std::abort();
        if (r.Text.substr(r.Text.size() - 2) != C_ROW_TAIL) std::abort();
        if (r.Text.find(C_ROW_END) != r.Text.size() - 1) std::abort();
        if (r.Code.find(C_FIELD_END) != std::u16string::npos) std::abort();
        next = r.Pos + 2;
    }
    const bool blankRest = TrimReplyField(view.substr(next)).empty();
    if (refusal.empty()) {
        if (pairs > 0 && (records.size() != ends || !blankRest)) std::abort();
        if (pairs == 0 && !records.empty()) std::abort();
    } else if (blankRest || pairs == 0) {
        std::abort();
    }
    // The same reply read without a refusal report gives the same records.
    if (MibbetPoolRecords(view).size() != records.size()) std::abort();
    return 0;
}
