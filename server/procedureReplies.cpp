#include "procedureReplies.h"

#include <algorithm>
#include <bit>

#include "gbkText.h"
#include "quoteDatabase.h"

namespace quoteserver {

std::vector<std::string> candidateArgKeys(const ProcedureCall& call) {
    std::vector<std::string> texts;
    for (const auto& a : call.args) texts.push_back(ProcedureCall::argText(a));
    std::vector<std::string> keys;
    for (size_t n = texts.size() + 1; n-- > 0;) {
        const size_t wild = std::min(n, kMaxWildcardArgs);
        std::vector<unsigned> masks;
        for (unsigned m = 0; m < (1u << wild); ++m) masks.push_back(m);
        // Fewer stars first; among equals, stars on later arguments first (a higher bit is a later
        // argument, so the larger mask puts its stars further right).
        std::stable_sort(masks.begin(), masks.end(), [](unsigned a, unsigned b) {
            const int pa = std::popcount(a), pb = std::popcount(b);
            return pa != pb ? pa < pb : a > b;
        });
        for (unsigned m : masks) {
            std::string key;
            for (size_t k = 0; k < n; ++k) {
                if (k) key.push_back(',');
                key += (k < wild && (m >> k & 1u)) ? std::string("*") : texts[k];
            }
            keys.push_back(std::move(key));
        }
    }
    return keys;
}

std::optional<ProcedureReply> answerProcedure(TDBConnection& db, const ProcedureCall& call) {
    ProcedureReply reply;
    {
        TDBQuery st(&db);
        st.SQL = "SELECT data_date, data_time FROM sp_procedures WHERE name = ?1";
        st.SetParam(1, call.name);
        st.Open();
        if (st.Eof()) return std::nullopt;
        reply.date = static_cast<uint32_t>(st.AsInteger(0));
        reply.time = static_cast<uint32_t>(st.AsInteger(1));
    }
    // The rows of every candidate key in one statement; the values are only ever bound and
    // compared with the stored keys. A row without fields is an explicit empty answer.
    const auto keys = candidateArgKeys(call);
    TDBQuery rows(&db);
    rows.SQL = "SELECT args, fields, field_end FROM sp_reply_rows WHERE name = ?1 AND args IN (";
    for (size_t i = 0; i < keys.size(); ++i) rows.SQL += (i ? ",?" : "?") + std::to_string(i + 2);
    rows.SQL += ") ORDER BY args, row_no";
    rows.SetParam(1, call.name);
    for (size_t i = 0; i < keys.size(); ++i) rows.SetParam(static_cast<int>(i) + 2, keys[i]);

    size_t best = keys.size();  // the position in keys of the answer kept so far
    std::string bestText, key, text;
    bool started = false;
    auto endKey = [&] {
        const auto stop = keys.begin() + static_cast<std::ptrdiff_t>(best);
        const auto at = std::find(keys.begin(), stop, key);
        if (at != stop) {
            best = static_cast<size_t>(at - keys.begin());
            bestText = std::move(text);
        }
        text.clear();
    };
    std::vector<std::string> fields;
    for (rows.Open(); !rows.Eof(); rows.Next()) {
        std::string k = rows.AsString(0);
        if (!started || k != key) {
            if (started) endKey();
            key = std::move(k);
            started = true;
        }
        // A stored row that is no array of fields reads as a row without fields.
        if (!parseFieldArray(rows.AsString(1), fields) || fields.empty()) continue;
        const std::string end = rows.AsString(2);
        for (const auto& f : fields) text += f + end;
        text += "Ε";
    }
    if (started) endKey();
    reply.text = platform::utf8ToGbk(bestText);
    return reply;
}

}  // namespace quoteserver
