#pragma once
// Answers the plug-ins' stored-procedure requests from the procedure tables: a known procedure
// gets its rows as reply text, an unknown one gets nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbConnection.h"
#include "procedureCall.h"

namespace quoteserver {

struct ProcedureReply {
    uint32_t date = 0;  // date and time of the data, kept by the terminal with its cached copy
    uint32_t time = 0;
    std::string
        text;  // GBK; every field ends with its field end ("Г" unless the row says "`"), every row with "Ε"
};

// Leading arguments up to this many may be matched by a stored '*' (any value); beyond it the
// stored argument list must match the request's exactly.
inline constexpr size_t kMaxWildcardArgs = 4;

// The argument keys looked up for a call, in the order they are tried: the whole normalised
// list first, then ever shorter leading parts down to the empty list; for each length, the exact
// values before the keys with '*' in some places, fewer '*' first, then '*' further right first.
std::vector<std::string> candidateArgKeys(const ProcedureCall& call);

// Nothing when the procedure is not in sp_procedures. The rows are those of the first candidate
// key (above) that has rows stored; a stored row without fields is an explicit empty answer. A
// known procedure whose candidates have no rows answers an empty text.
std::optional<ProcedureReply> answerProcedure(TDBConnection& db, const ProcedureCall& call);

}  // namespace quoteserver
