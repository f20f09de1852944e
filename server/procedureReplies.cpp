#include "procedureReplies.h"

#include "gbkText.h"

namespace quoteserver {

std::optional<ProcedureReply> answerProcedure(QuoteDatabase& db, const ProcedureCall& call) {
  ProcedureReply reply;
  {
    auto st = db.prepare("SELECT data_date, data_time FROM sp_procedures WHERE name = ?1");
    st.bind(1, call.name);
    if (!st.step()) return std::nullopt;
    reply.date = static_cast<uint32_t>(st.getInt(0));
    reply.time = static_cast<uint32_t>(st.getInt(1));
  }
  auto rows = db.prepare(
      "SELECT r.row_no, CAST(j.value AS TEXT), r.field_end FROM sp_reply_rows r, json_each(r.fields) j "
      "WHERE r.name = ?1 AND r.args = ?2 ORDER BY r.row_no, j.key");
  std::string utf8;
  for (size_t n = call.args.size() + 1; n-- > 0;) {
    rows.reset();
    rows.bind(1, call.name).bind(2, call.argsKey(n));
    bool any = false;
    int64_t row = 0;
    while (rows.step()) {
      const int64_t r = rows.getInt(0);
      if (any && r != row) utf8 += "Ε";
      any = true;
      row = r;
      utf8 += rows.getText(1);
      utf8 += rows.getText(2);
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
