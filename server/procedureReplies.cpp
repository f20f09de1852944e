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
  // One look for every candidate key at once; the values are only ever bound and compared with
  // the stored keys.
  const auto keys = candidateArgKeys(call);
  std::optional<std::string> found;
  {
    TDBQuery has(&db);
    has.SQL = "SELECT DISTINCT args FROM sp_reply_rows WHERE name = ?1 AND args IN (";
    for (size_t i = 0; i < keys.size(); ++i) has.SQL += (i ? ",?" : "?") + std::to_string(i + 2);
    has.SQL += ")";
    has.SetParam(1, call.name);
    for (size_t i = 0; i < keys.size(); ++i) has.SetParam(static_cast<int>(i) + 2, keys[i]);
    size_t best = keys.size();
    for (has.Open(); !has.Eof(); has.Next()) {
      const std::string k = has.AsString(0);
      for (size_t i = 0; i < best; ++i)
        if (keys[i] == k) {
          best = i;
          break;
        }
    }
    if (best < keys.size()) found = keys[best];
  }
  if (!found) return reply;
  TDBQuery rows(&db);
  rows.SQL =
      "SELECT r.row_no, CAST(j.value AS TEXT), r.field_end FROM sp_reply_rows r, json_each(r.fields) j "
      "WHERE r.name = ?1 AND r.args = ?2 ORDER BY r.row_no, j.key";
  rows.SetParam(1, call.name);
  rows.SetParam(2, *found);
  std::string utf8;
  bool any = false;
  int64_t row = 0;
  for (rows.Open(); !rows.Eof(); rows.Next()) {
    const int64_t r = rows.AsInteger(0);
    if (any && r != row) utf8 += "Ε";
    any = true;
    row = r;
    utf8 += rows.AsString(1);
    utf8 += rows.AsString(2);
  }
  if (any) utf8 += "Ε";
  reply.text = platform::utf8ToGbk(utf8);
  return reply;
}

}  // namespace quoteserver
