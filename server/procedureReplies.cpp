#include "procedureReplies.h"

#include "gbkText.h"
#include "quoteDatabase.h"

namespace quoteserver {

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
  TDBQuery rows(&db);
  rows.SQL =
      "SELECT r.row_no, CAST(j.value AS TEXT), r.field_end FROM sp_reply_rows r, json_each(r.fields) j "
      "WHERE r.name = ?1 AND r.args = ?2 ORDER BY r.row_no, j.key";
  std::string utf8;
  for (size_t n = call.args.size() + 1; n-- > 0;) {
    rows.SetParam(1, call.name);
    rows.SetParam(2, call.argsKey(n));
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
    if (any) {
      utf8 += "Ε";
      break;
    }
  }
  reply.text = platform::utf8ToGbk(utf8);
  return reply;
}

}  // namespace quoteserver
