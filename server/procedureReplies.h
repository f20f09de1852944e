#pragma once
// Answers the plug-ins' stored-procedure requests from the procedure tables: a known procedure
// gets its rows as reply text, an unknown one gets nothing.
#include <cstdint>
#include <optional>
#include <string>

#include "procedureCall.h"
#include "dbConnection.h"

namespace quoteserver {

struct ProcedureReply {
  uint32_t date = 0;  // date and time of the data, kept by the terminal with its cached copy
  uint32_t time = 0;
  std::string text;   // GBK; every field ends with its field end ("Г" unless the row says "`"), every row with "Ε"
};

// Nothing when the procedure is not in sp_procedures. The rows are those stored for the call's
// whole normalised argument list, else for its longest leading part that has rows (down to the
// empty list); a known procedure without rows answers an empty text.
std::optional<ProcedureReply> answerProcedure(TDBConnection& db, const ProcedureCall& call);

}  // namespace quoteserver
