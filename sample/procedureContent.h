#pragma once
// The sample content of the stored procedures the terminal's analysis windows ask for: lists,
// items, articles, statistics, sector money flows and pools, written into the procedure tables
// from the market already in the database (its stocks, bars, quotes, scores, sectors and pool),
// so that what the windows show agrees with the charts and quotes. Deterministic from the seed.
#include <cstdint>

#include "dbConnection.h"

namespace sample {

// Writes sp_procedures and sp_reply_rows (replacing what they held). Reads the markets, stocks,
// day_bars, quotes, score_days, bs_points, sectors, sector_members and pool_members tables;
// throws std::runtime_error when they hold no stocks.
void writeProcedureContent(TDBConnection& db, uint64_t seed);

}  // namespace sample
