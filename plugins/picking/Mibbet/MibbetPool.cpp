/*
 * Splits a pool reply into records, one for each row the reader yields, and reads their four
 * fields by index.
 */
#include "MibbetPool.h"

#include "JMWProtocol_V1_Text.h"

// Each Text is a view into AText, so the reply's buffer must outlive the returned records; Code is
// a copy.
std::vector<TMibbetPoolRecord> MibbetPoolRecords(std::u16string_view AText, std::string* ARefusal) {
    std::vector<TMibbetPoolRecord> out;
    TReplyRowReader reader(AText);
    std::u16string_view row;
    while (reader.Next(row)) {
        TMibbetPoolRecord r;
        // The row lies inside AText, so the pointer difference is its offset. A row of 20
        // characters at offset 10 with a tail of 2 has its Pos at 28.
        r.Start = static_cast<size_t>(row.data() - AText.data());
        r.Pos = r.Start + row.size() - C_ROW_TAIL.size();
        r.Text = row;
        r.Code = GetDataByIndex(row, 0);
        r.Market = GetDataByIndex(row, 1, 0);
        r.BDate = GetDataByIndex(row, 2, 0);
        r.Rise = GetDataByIndex(row, 3, 0.0);
        out.push_back(std::move(r));
    }
    if (ARefusal) *ARefusal = reader.Describe("trading tool pool");
    return out;
}
