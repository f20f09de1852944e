#pragma once
// The quote server's answers to a terminal's requests: each request packet is decoded, checked
// against the session (nothing but a login before the login), answered from the database with
// the reply builders, and sent back on the same connection.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "quoteStore.h"
#include "stkType.h"

namespace quoteserver {

class QuoteServer;
class QuoteConnection;

class QuoteRequests {
public:
    // A packet that no terminal sends: the connection is closed.
    class Refused : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static void handle(QuoteServer& server, QuoteConnection& conn, const uint8_t* packet, uint32_t len);
    // The quotes of registered stocks, one reply per market.
    static void sendQuotes(QuoteServer& server, QuoteConnection& conn,
                           const std::vector<std::pair<uint8_t, std::string>>& list);

    // Database rows as records.
    static TstkDetailRec detail(const QuoteRow& q);
    static TstkDayRec day(const BarRow& b);
    static TstkMinuteDetail minute(const BarRow& b);
    // Minute bars with volume and amount as the day's running totals up to each minute.
    static std::vector<TstkMinuteDetail> runningMinutes(const std::vector<BarRow>& bars);
    static TstkIlvoDataDay ilvoDay(const IlvoDayRow& d);
    static TstkCodeNameEx codeName(const std::string& code, const std::string& nameGbk,
                                   const std::string& simp);
    static TstkCQRec2 exRight(const ExRightRow& e);

    // Where a terminal's copy of a history continues: the count it holds when its last record
    // (at count - 1) has the given date, else 0 (the whole history is sent again).
    template <class Row>
    static int32_t continueFrom(const std::vector<Row>& rows, uint32_t count, uint32_t lastDate) {
        if (count == 0 || count > rows.size() || rows[count - 1].date != lastDate) return 0;
        return static_cast<int32_t>(count);
    }
};

}  // namespace quoteserver
