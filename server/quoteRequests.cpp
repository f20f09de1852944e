/*
 * Turns one client packet into its replies. handle decodes the packet and runs a Handler over the
 * result, which checks direction and login and then branches on the command. The request methods
 * typically copy a fixed body out of the packet, read rows from the store, convert them to wire
 * records and give server.send a packing function with a size reckoned from the data. Malformed
 * requests throw Refused, while an unknown market usually gets no reply. A successful login sets
 * the session state that later requests are checked against.
 */
#include "quoteRequests.h"

#include <cstring>
#include <ctime>
#include <map>

#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Replies.h"
#include "JMW_Protocol_V2_Requests.h"
#include "JMW_Protocol_V2_Server.h"
#include "MemRW.h"
#include "gbkText.h"
#include "procedureReplies.h"
#include "quoteConnection.h"
#include "quoteDatabase.h"
#include "quoteServer.h"
#include "serverioLog.h"
#include "userStore.h"

namespace quoteserver {

namespace {

constexpr TjmwPackageOptions kReply = 3;  // compressed when that pays; route 2 never enciphers then

// The records below are filled by byte offset, so padding or a changed field would shift each
// value behind it. TstkDetailRec, for example, is a 10-byte code and 29 floats, 126 bytes in all.
static_assert(sizeof(TstkDetailRec) == 10 + 29 * 4);
static_assert(sizeof(TstkDayRec) == 4 + 6 * 4);
static_assert(sizeof(TstkMinuteDetail) == 2 + 6 * 4);
static_assert(sizeof(TstkPlateDetail) == 6 + 7 * 4);

void info(const std::string& text) {
    ServerIOLog(ServerIOLogLevel::Info, text);
}

// A fixed request body, refused when shorter than its record.
template <class T>
T body(const uint8_t* b, uint32_t n) {
    // Only a body that is too short is refused. A longer one passes and its further bytes are left
    // alone, which the SQL requests need because their text follows the fixed fields.
    if (n < sizeof(T)) throw QuoteRequests::Refused("short request body");
    T r;
    std::memcpy(&r, b, sizeof r);
    return r;
}

// Narrows n doubles to 4-byte floats and writes them one after another from at. The caller must
// have 4 * n bytes there. The bytes are copied, not assigned through a float pointer, because a
// target such as offset 2 or 10 of a packed record need not be aligned.
void putFloats(void* at, const double* v, size_t n) {
    auto* p = static_cast<uint8_t*>(at);
    for (size_t i = 0; i < n; ++i) {
        const float f = static_cast<float>(v[i]);
        std::memcpy(p + 4 * i, &f, 4);
    }
}

// A record with each byte zero, so that fields a request method does not fill go out as 0 and not
// as leftover memory.
template <class T>
T zeroed() {
    T r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    return r;
}

constexpr uint8_t kRegisterMore = 1;

bool validMarket(uint8_t m) {
    return m == 1 || m == 2;
}

std::string codeOf(const TstkLCode& c) {
    return c.ToString();
}

// Answers a single decoded packet. head and b point into that packet, so the object must not
// outlive it. The packet must hold a whole header: n is its size less the header, so 40 bytes with
// a 15-byte header leave a body of 25, and a shorter packet would wrap n around.
class Handler {
public:
    Handler(QuoteServer& s, QuoteConnection& c, const std::vector<uint8_t>& packet)
        : server(s),
          conn(c),
          head(*reinterpret_cast<const TjmwFullHead*>(packet.data())),
          b(packet.data() + C_PACKAGE_HEAD_SIZE),
          n(static_cast<uint32_t>(packet.size() - C_PACKAGE_HEAD_SIZE)) {}

    void run() {
        // Replies use the same header with another CmdType, so a packet of that kind is refused
        // before its command is looked at.
        if (head.CmdType != TCmdType::FromClient) throw QuoteRequests::Refused("not a request of a client");
        const uint16_t cmd = head.CmdID;
        // The three login commands and the keep-alive are the only ones let through without a
        // login; the rest throw here, so the methods below need not check it again.
        const bool login = cmd == TCmdID::Login || cmd == TCmdID::LoginFree || cmd == TCmdID::LoginNew;
        if (!login && cmd != TCmdID::HeartBeat && !conn.loggedIn())
            throw QuoteRequests::Refused("request before the login");
        switch (cmd) {
            case TCmdID::HeartBeat:
                server.send(
                    conn, [](std::span<uint8_t> o) { return TjmwPackToClient::HeartBeat(o, kReply); }, 32);
                break;
            case TCmdID::Login:
            case TCmdID::LoginFree:
            case TCmdID::LoginNew:
                loginRequest(cmd);
                break;
            case TCmdID::ServerStatus:
                serverStatus();
                break;
            case TCmdID::SQL:
                sql();
                break;
            case TCmdID::SQL2:
                sql2();
                break;
            case TCmdID::FullHQ:
                fullQuotes();
                break;
            case TCmdID::CodeName: {
                const auto r = body<TjmwRequest_CodeName>(b, n);
                // This command sends the full table whatever the terminal holds; CodeName2 below
                // compares dates first.
                if (validMarket(r.MarketID)) sendCodeTable(TCmdID::CodeName, r.MarketID);
                break;
            }
            case TCmdID::CodeName2: {
                const auto r = body<TjmwRequest_CodeName2>(b, n);
                codeTableSince(r.MarketID, r.Date, r.Time);
                break;
            }
            case TCmdID::SingleHQ: {
                const auto r = body<TjmwRequest_DayDetail>(b, n);  // market and 10-character code
                // A list of one stock. sendQuotes checks the market itself, so an unknown one ends
                // without a reply.
                QuoteRequests::sendQuotes(server, conn, {{r.MarketID, codeOf(r.Code)}});
                break;
            }
            case TCmdID::RegisteHQ:
                registration();
                break;
            case TCmdID::DayData:
                dayData();
                break;
            case TCmdID::DayDetail:
            case TCmdID::DayDetail2:
                dayDetail(cmd);
                break;
            case TCmdID::MinuteData:
                minuteData();
                break;
            case TCmdID::IlvoDayData:
                ilvoDayData();
                break;
            case TCmdID::PlateFullHQ:
                sectorQuotes();
                break;
            case TCmdID::PlateCodeName:
                sectorNames();
                break;
            case TCmdID::PlateIlvoFullHQ:
                sectorIlvo();
                break;
            case TCmdID::BuySellPoint:
                points();
                break;
            case TCmdID::Score:
                score();
                break;
            case TCmdID::ScoreDayData:
                scoreDays();
                break;
            case TCmdID::CQ:
                exRights();
                break;
            case TCmdID::Drune:
                pool();
                break;
            case TCmdID::DruneHQ:
                poolQuotes();
                break;
            default:
                // An unknown command is logged and dropped without an exception, unlike a
                // malformed request.
                info("request ignored: command " + std::to_string(cmd));
                break;
        }
    }

private:
    QuoteStore& store() { return server.store(); }

    // Checks the account and answers in the form of the login command used. Names arrive in GBK
    // but are checked as UTF-8, which is how the users table holds them; the reply carries the GBK
    // bytes as received.
    void loginRequest(uint16_t cmd) {
        std::string user, password, version;
        TjmwPackFromClient::Unpack_Login(b, n, user, password, version);
        const std::string userUtf8 = platform::gbkToUtf8(user);
        const LoginOutcome out = checkLogin(store().db(), userUtf8, platform::gbkToUtf8(password), version);
        if (out.result != lrAccepted) {
            info("login refused (" + std::to_string(out.result) + "): " + userUtf8);
            const uint8_t tag = out.result;
            server.send(
                conn,
                [cmd, tag](std::span<uint8_t> o) {
                    if (cmd == TCmdID::LoginNew) {
                        // CmdHeader gets a bare pointer and cannot see how much room there is, so
                        // the size is checked before it writes.
                        if (o.size() < C_PACKAGE_HEAD_SIZE) throw EWireError("no room");
                        return TjmwPackCommon::CmdHeader(o.data(), TCmdType::ToClient, TCmdID::LoginNew, tag,
                                                         0, 0);
                    }
                    return TjmwPackToClient::LoginResult(o, tag, 0);
                },
                32, true);
            // The session stays as it was, so a terminal not yet logged in can try again but still
            // gets nothing else.
            return;
        }
        info("login accepted: " + userUtf8);
        // The session is marked before the reply goes out, so a request the terminal sends right
        // after reading it already passes the login check in run.
        conn.setLoggedIn(userUtf8, out.level);
        server.loginAccepted(conn, userUtf8);
        TjmwLoginFields f;
        f.UserID = user;
        f.UserName = platform::utf8ToGbk(out.userName);
        f.Version = version;
        // The field has 32 bits, so only the low half of the session id is sent: an id of
        // 4294967301 goes out as 5.
        f.A = static_cast<uint32_t>(conn.sessionId());
        f.UserLevel = static_cast<uint16_t>(out.level);
        f.LoginTime = IOCPNow();
        const auto message = setting(store().db(), "login_message");
        // The default stands in only for a missing setting. A setting stored as empty text stays
        // empty here and becomes a single space on the next line.
        f.Text = platform::utf8ToGbk(message ? *message : std::string("登录成功"));
        if (f.Text.empty()) f.Text.push_back(' ');  // the terminal reads the final string whatever it holds
        if (cmd == TCmdID::LoginNew) {
            server.send(
                conn,
                [&](std::span<uint8_t> o) { return TjmwPackToClient::LoginSuccessNew(o, {}, f, kReply); },
                512);
        } else {
            server.send(
                conn, [&](std::span<uint8_t> o) { return TjmwPackToClient::LoginSuccess(o, f, kReply); },
                512);
        }
    }

    // Sends one status record. Both market times are the server's own clock, not the trading times
    // in the markets table.
    void serverStatus() {
        TjmwServerStatus::TServerStatus s = zeroed<TjmwServerStatus::TServerStatus>();
        s.IP_Addr = conn.GetLocalIP_Addr();
        s.ConnCount = server.stats().connections;
        s.SHTime = IOCPNow();
        s.SZTime = s.SHTime;
        s.RunTime.Assign(conn.GetConnectTimeText());
        server.send(
            conn,
            [&](std::span<uint8_t> o) { return TjmwPackToClient::ServerStatus(o, std::span(&s, 1), kReply); },
            128);
    }

    // The request text as a procedure call, answered from the procedure tables; anything else
    // gets an empty reply.
    ProcedureReply answer(const std::string& textGbk) {
        const std::string text = platform::gbkToUtf8(textGbk);
        std::string why;
        auto call = parseProcedureCall(text, &why);
        if (!call) {
            // The log gets at most the first 200 bytes of the text, which keeps one long request
            // from flooding it.
            info("request text refused (" + why + "): " + text.substr(0, 200));
            return {};
        }
        auto reply = answerProcedure(store().db(), *call);
        if (!reply) {
            info("unknown procedure: " + call->name);
            // The empty reply has date and time 0 and no text. sql and sql2 still send it, so the
            // terminal is not left waiting for an answer to its request.
            return {};
        }
        return *reply;
    }

    void sql2() {
        const auto r = body<TjmwRequest_SQL2>(b, n);
        // Offset of the text in the body: a length word followed by that many bytes of GBK. The
        // older SQL request reads its text from 41 instead, so the two offsets cannot be swapped.
        int32_t pos = 49;
        const std::string text = ReadWordLengthAnsiStringFromBuffer(b, n, pos);
        const ProcedureReply reply = answer(text);
        server.send(
            conn,
            [&](std::span<uint8_t> o) {
                // WParam, LParam and the request text go back unchanged beside the result, with
                // the text still in GBK as it was received.
                return TjmwPackToClient::SQL2(o, r.WParam, r.LParam, text, reply.date, reply.time, reply.text,
                                              kReply);
            },
            reply.text.size() + 128);
    }

    void sql() {
        const auto r = body<TjmwRequest_SQL>(b, n);
        int32_t pos = 41;
        const std::string text = ReadWordLengthAnsiStringFromBuffer(b, n, pos);
        const ProcedureReply reply = answer(text);
        // This reply also repeats the tag of the request's header, and unlike SQL2 it carries no
        // date or time of the data.
        const uint8_t tag = head.CmdTag;
        server.send(
            conn,
            [&](std::span<uint8_t> o) {
                return TjmwPackToClient::SQL(o, tag, r.WParam, r.LParam, text, reply.text, kReply);
            },
            reply.text.size() + 128);
    }

    void fullQuotes() {
        const auto r = body<TjmwRequest_FullHQ>(b, n);
        if (!validMarket(r.MarketID)) return;
        const auto m = store().market(r.MarketID);
        // The reply needs the market's closed flag, date and time, so without a row in the markets
        // table nothing is sent, even if quotes are stored.
        if (!m) return;
        std::vector<TstkDetailRec> details;
        for (const auto& q : store().quotes(r.MarketID)) details.push_back(QuoteRequests::detail(q));
        server.send(
            conn,
            [&](std::span<uint8_t> o) {
                return TjmwPackToClient::FullHQ(o, r.MarketID, m->closed, m->tradeDate, m->tradeTime, details,
                                                kReply);
            },
            details.size() * sizeof(TstkDetailRec) + 64);
    }

    void codeTableSince(uint8_t market, uint32_t date, uint32_t time) {
        if (!validMarket(market)) return;
        const auto m = store().market(market);
        if (!m) return;
        // A terminal whose table is as new as ours gets nothing.
        if (date > m->codesDate || (date == m->codesDate && time >= m->codesTime)) return;
        // Reached when the terminal's date is older, or equal with an earlier time. With ours at
        // date 5, time 10, a terminal at date 5, time 9 or at date 4, time 99 gets the table; one
        // at date 5, time 10 does not.
        sendCodeTable(TCmdID::CodeName2, market);
    }

    // Serves both code table commands; cmd picks only the reply's form. The market row is read
    // here even after codeTableSince has read it, because CodeName comes straight from run without
    // it.
    void sendCodeTable(uint16_t cmd, uint8_t market) {
        const auto m = store().market(market);
        if (!m) return;
        std::vector<TstkCodeNameEx> codes;
        for (const auto& s : store().codeTable(market))
            codes.push_back(QuoteRequests::codeName(s.code, s.nameGbk, s.simpCode));
        server.send(
            conn,
            [&](std::span<uint8_t> o) {
                return cmd == TCmdID::CodeName
                           ? TjmwPackToClient::CodeName(o, market, m->codesDate, m->codesTime, codes, kReply)
                           : TjmwPackToClient::CodeName2(o, market, m->codesDate, m->codesTime, codes,
                                                         kReply);
            },
            codes.size() * sizeof(TstkCodeNameEx) + 64);
    }

    void registration() {
        // The two count bytes must be there before they are read; only then can the count be used
        // to check the rest.
        if (n < 2) throw QuoteRequests::Refused("short registration");
        uint16_t count;
        std::memcpy(&count, b, 2);
        // The loop reads each entry at 2 + i * sizeof e without a further check, so the body has
        // to hold them all before it starts. Bytes behind the last entry are ignored.
        if (n < 2u + count * sizeof(TjmwRequest_SingleHQ::TRegistedStock))
            throw QuoteRequests::Refused("registration shorter than its count");
        std::vector<std::pair<uint8_t, std::string>> list;
        for (uint16_t i = 0; i < count; ++i) {
            TjmwRequest_SingleHQ::TRegistedStock e;
            std::memcpy(&e, b + 2 + i * sizeof e, sizeof e);
            // An entry with an unknown market is skipped and the rest of the list still counts, so
            // the stored list can be shorter than the count.
            if (validMarket(e.Market)) list.emplace_back(e.Market, e.Code.ToString());
        }
        // Tag 1: the list goes on from the packet before (a terminal's list longer than a packet).
        if (head.CmdTag == kRegisterMore)
            conn.addRegistered(list);
        else
            conn.setRegistered(list);
        // Quotes go out for this packet's stocks only. A continuation packet thus does not send
        // again what the packets before it already brought, although the session holds the joined
        // list.
        QuoteRequests::sendQuotes(server, conn, list);
    }

    void dayData() {
        const auto r = body<TjmwRequest_DayData>(b, n);
        if (!validMarket(r.MarketID)) return;
        const std::string code = codeOf(r.Code);
        const auto bars = store().dayBars(r.MarketID, code);
        // Index of the first bar to send, also told to the terminal in the reply. With 100 bars
        // and from at 98, bars 98 and 99 are sent; at 100 the list is empty, but the reply still
        // goes out with the current day.
        const int32_t from = QuoteRequests::continueFrom(bars, r.DayCount, r.LastDate);
        std::vector<TstkDayRec> days;
        for (size_t i = static_cast<size_t>(from); i < bars.size(); ++i)
            days.push_back(QuoteRequests::day(bars[i]));
        // The current day is filled in up to three steps, each replacing the one before: zeros,
        // then the last stored bar, then the live quote. A stock with neither bars nor a quote
        // therefore gets a record of zeros.
        TstkDayRec current = zeroed<TstkDayRec>();
        if (!bars.empty()) current = QuoteRequests::day(bars.back());
        if (const auto q = store().quote(r.MarketID, code); q) {
            const auto m = store().market(r.MarketID);
            // Position 0 of a quote is the previous close, which a day record has no place for.
            // Positions 1 to 6 are open, high, low, close, volume and amount, in the order the
            // record wants them.
            const double v[6] = {q->v[1], q->v[2], q->v[3], q->v[4], q->v[5], q->v[6]};
            // Without a market row the date of the last bar stays, or 0 when there are no bars.
            current.FDate = m ? m->tradeDate : current.FDate;
            putFloats(reinterpret_cast<uint8_t*>(&current) + 4, v, 6);
        }
        server.send(
            conn,
            [&](std::span<uint8_t> o) {
                return TjmwPackToClient::DayData(o, 0, r.MarketID, code, current, from, days, kReply);
            },
            days.size() * sizeof(TstkDayRec) + 96);
    }

    void dayDetail(uint16_t cmd) {
        const auto r = body<TjmwRequest_DayDetail>(b, n);
        if (!validMarket(r.MarketID)) return;
        const std::string code = codeOf(r.Code);
        // A stock or quote that is not stored does not stop the reply: the prices are then 0 and
        // the index flag is false, and whatever minutes exist are sent.
        const auto stock = store().stock(r.MarketID, code);
        const auto q = store().quote(r.MarketID, code);
        // The intraday chart takes each minute's volume and amount as the day's running totals.
        const std::vector<TstkMinuteDetail> minutes =
            QuoteRequests::runningMinutes(store().minutes(r.MarketID, code));
        const float open = q ? static_cast<float>(q->v[1]) : 0, high = q ? static_cast<float>(q->v[2]) : 0;
        const float low = q ? static_cast<float>(q->v[3]) : 0, prv = q ? static_cast<float>(q->v[0]) : 0;
        const bool isIndex = stock && stock->isIndex;
        server.send(
            conn,
            [&](std::span<uint8_t> o) {
                return cmd == TCmdID::DayDetail
                           ? TjmwPackToClient::DayDetail(o, r.MarketID, isIndex, code, open, high, low, prv,
                                                         minutes, kReply)
                           : TjmwPackToClient::DayDetail2(o, r.MarketID, isIndex, code, open, high, low, prv,
                                                          minutes, kReply);
            },
            minutes.size() * 14 + 96);
    }

    void minuteData() {
        const auto r = body<TjmwRequest_MinuteData>(b, n);
        if (!validMarket(r.MarketID)) return;
        const std::string code = codeOf(r.Code);
        std::vector<TstkMinuteDetail> minutes;
        // Each minute keeps its own volume and amount here, whereas dayDetail sends running totals
        // from the same rows.
        for (const auto& m : store().minutes(r.MarketID, code)) minutes.push_back(QuoteRequests::minute(m));
        server.send(
            conn,
            [&](std::span<uint8_t> o) {
                return TjmwPackToClient::MinuteData(o, r.MarketID, code, minutes, kReply);
            },
            minutes.size() * sizeof(TstkMinuteDetail) + 64);
    }

    // The days the terminal does not hold yet, and the last day apart as the current one.
    void ilvoDayData() {
        const auto r = body<TjmwRequest_IlvoDayData>(b, n);
        if (!validMarket(r.MarketID)) return;
        const std::string code = codeOf(r.Code);
        const auto rows = store().ilvoDays(r.MarketID, code);
        const int32_t from = QuoteRequests::continueFrom(rows, r.DayCount, r.LastDate);
        std::vector<TstkIlvoDataDay> days;
        for (size_t i = static_cast<size_t>(from); i < rows.size(); ++i)
            days.push_back(QuoteRequests::ilvoDay(rows[i]));
        // The last row is sent apart even when the terminal already holds it, and it is also part
        // of days whenever from does not lie past it.
        const auto last = rows.empty() ? zeroed<TstkIlvoDataDay>() : QuoteRequests::ilvoDay(rows.back());
        server.send(
            conn,
            [&](std::span<uint8_t> o) {
                return TjmwPackToClient::IlvoDayData(o, 0, r.MarketID, code, last, from, days, kReply);
            },
            days.size() * sizeof(TstkIlvoDataDay) + 96);
    }

    // Date and time for the sector replies, borrowed from market 1, since the sector tables have
    // none of their own. Both are 0 when that market has no row.
    std::pair<uint32_t, uint32_t> sectorTime() {
        const auto m = store().market(1);
        return m ? std::pair{m->tradeDate, m->tradeTime} : std::pair{0u, 0u};
    }

    void sectorQuotes() {
        const auto [date, time] = sectorTime();
        std::vector<TstkPlateDetail> details;
        for (const auto& s : store().sectors(false)) {
            auto d = zeroed<TstkPlateDetail>();
            d.Code = s.code;
            // The seven values start right behind the 6-byte code, which the size check at the top
            // of the code pins down.
            putFloats(reinterpret_cast<uint8_t*>(&d) + 6, s.quote.data(), 7);
            details.push_back(d);
        }
        server.send(
            conn,
            [&](std::span<uint8_t> o) {
                return TjmwPackToClient::PlateFullHQ(o, date, time, details, kReply);
            },
            details.size() * sizeof(TstkPlateDetail) + 64);
    }

    // The sector list, then each sector's members.
    void sectorNames() {
        const auto [date, time] = sectorTime();
        // The members are walked further down, so this call passes true, where the quote replies
        // pass false and do not touch them.
        const auto sectors = store().sectors(true);
        std::vector<TstkPlateCodeName> names;
        for (const auto& s : sectors) {
            const auto c = QuoteRequests::codeName(s.code, s.nameGbk, s.simpCode);
            TstkPlateCodeName p;
            // Takes over the leading bytes of the wider code record. This relies on
            // TstkPlateCodeName having the same layout as the start of TstkCodeNameEx and being no
            // larger; a field added to either must keep that true.
            std::memcpy(&p, &c, sizeof p);
            names.push_back(p);
        }
        server.send(
            conn,
            [&](std::span<uint8_t> o) {
                return TjmwPackToClient::PlateCodeName(o, date, time, names, kReply);
            },
            names.size() * sizeof(TstkPlateCodeName) + 64);
        // A separate packet for each sector, sent after the list that names it. A sector without
        // members still gets its packet, with an empty list.
        for (const auto& s : sectors) {
            std::vector<TstkMktCode> members;
            for (const auto& [market, code] : s.members) {
                auto m = zeroed<TstkMktCode>();
                m.Market = static_cast<uint8_t>(market);
                m.Code = code;
                members.push_back(m);
            }
            server.send(
                conn,
                [&](std::span<uint8_t> o) {
                    return TjmwPackToClient::PlateStockDetail(o, date, time, s.code, members, kReply);
                },
                members.size() * sizeof(TstkMktCode) + 64);
        }
    }

    void sectorIlvo() {
        const auto [date, time] = sectorTime();
        std::vector<TstkPlateIlvoDetail> details;
        for (const auto& s : store().sectors(false)) {
            auto d = zeroed<TstkPlateIlvoDetail>();
            d.Code = s.code;
            details.push_back(d);
        }
        server.send(
            conn,
            [&](std::span<uint8_t> o) {
                return TjmwPackToClient::PlateIlvoFullHQ(o, date, time, details, kReply);
            },
            details.size() * sizeof(TstkPlateIlvoDetail) + 64);
    }

    void points() {
        const auto r = body<TjmwRequest_BSPoint>(b, n);
        if (!validMarket(r.MarketID)) return;
        const std::string code = r.Code.ToString();
        const auto rows = store().points(r.MarketID, code);
        // Marks the state of the stored points; 0 when the setting is missing. The terminal sends
        // back the value it got last. If ours is now 7 and it sends 6, from becomes 0 and it
        // receives the whole list; if both are 7, only the points it lacks follow.
        const auto check = static_cast<uint32_t>(settingInt(store().db(), "bsp_check", 0));
        const int32_t from =
            r.CheckDate == check ? QuoteRequests::continueFrom(rows, r.Count, r.LastDate) : 0;
        std::vector<TstkBuySellPointRec> list;
        for (size_t i = static_cast<size_t>(from); i < rows.size(); ++i) {
            auto p = zeroed<TstkBuySellPointRec>();
            p.Date = rows[i].date;
            p.ZType = rows[i].ztype;
            list.push_back(p);
        }
        server.send(
            conn,
            [&](std::span<uint8_t> o) {
                return TjmwPackToClient::BuySellPoint(o, r.MarketID, code, from, check, list, kReply);
            },
            list.size() * sizeof(TstkBuySellPointRec) + 64);
    }

    void score() {
        const auto r = body<TjmwRequest_Score>(b, n);
        if (!validMarket(r.Market)) return;
        const std::string code = codeOf(r.Code);
        const auto rows = store().scores(r.Market, code);
        auto s = zeroed<TstkScore>();
        s.Code = code;
        s.Market = r.Market;
        // Rows are taken as oldest first, so the last one is the present score. Without rows the
        // score fields stay 0 and the reply is still sent.
        if (!rows.empty()) {
            s.Score = static_cast<float>(rows.back().score);
            s.Train = rows.back().train;
        }
        // The score before the last needs two rows. With a single row YScore and YTrain stay 0,
        // and without this test the index size() - 2 would wrap around.
        if (rows.size() > 1) {
            s.YScore = static_cast<float>(rows[rows.size() - 2].score);
            s.YTrain = rows[rows.size() - 2].train;
        }
        // The number of stored days is capped at what 16 bits hold: 70000 rows are reported as
        // 65535, where a plain cast would give 4464.
        const auto full = static_cast<uint16_t>(std::min<size_t>(rows.size(), 0xFFFF));
        server.send(
            conn, [&](std::span<uint8_t> o) { return TjmwPackToClient::Score(o, s, full, kReply); }, 64);
    }

    // Always the whole history.
    void scoreDays() {
        const auto r = body<TjmwRequest_ScoreDayData>(b, n);
        if (!validMarket(r.MarketID)) return;
        const std::string code = r.Code.ToString();
        std::vector<TstkScoreDayRec> days;
        for (const auto& s : store().scores(r.MarketID, code)) {
            auto d = zeroed<TstkScoreDayRec>();
            d.Date = s.date;
            d.Score = static_cast<float>(s.score);
            d.Train = s.train;
            days.push_back(d);
        }
        // Sent along with the history but not compared with anything the terminal holds, unlike
        // the check value of the buy and sell points.
        const auto check = static_cast<uint32_t>(settingInt(store().db(), "score_check", 0));
        server.send(
            conn,
            [&](std::span<uint8_t> o) {
                return TjmwPackToClient::ScoreDayData(o, r.MarketID, code, check, 0, days, kReply);
            },
            days.size() * sizeof(TstkScoreDayRec) + 96);
    }

    // One reply per batch the terminal does not hold yet; Index is the batch's running number.
    void exRights() {
        const auto r = body<TjmwRequest_CQ>(b, n);
        const auto batches = store().exRightBatches();
        // Count and date refer to batches, not to single events. When the terminal holds them all,
        // the loop does not run and no reply is sent.
        const int32_t from = QuoteRequests::continueFrom(batches, r.Count, r.Date);
        for (size_t i = static_cast<size_t>(from); i < batches.size(); ++i) {
            std::vector<TstkCQRec2> events;
            for (const auto& e : batches[i].rows) events.push_back(QuoteRequests::exRight(e));
            // The position in the full batch list, not in what is sent now: a terminal that lacks
            // batches 3 and 4 gets these numbers and not 0 and 1.
            const auto index = static_cast<int32_t>(i);
            const uint32_t date = batches[i].date;
            server.send(
                conn,
                [&](std::span<uint8_t> o) { return TjmwPackToClient::CQ(o, date, index, events, kReply); },
                events.size() * sizeof(TstkCQRec2) + 64);
        }
    }

    void pool() {
        // Called for its length check alone. The fields of the request are not used, so each
        // terminal gets the same list.
        body<TjmwRequest_Drune>(b, n);
        std::vector<TstkMktCode> list;
        for (const auto& p : store().pool()) {
            auto m = zeroed<TstkMktCode>();
            m.Market = static_cast<uint8_t>(p.market);
            m.Code = p.code;
            list.push_back(m);
        }
        server.send(
            conn, [&](std::span<uint8_t> o) { return TjmwPackToClient::Drune(o, 0, list, kReply); },
            list.size() * sizeof(TstkMktCode) + 64);
    }

    void poolQuotes() {
        if (n < 2) throw QuoteRequests::Refused("short pool request");
        uint16_t count;
        std::memcpy(&count, b, 2);
        // As with the registration, the full length is checked once so that the loop can copy its
        // entries without further tests.
        if (n < 2u + count * sizeof(TjmwRequest_Drune_HQ::THQ))
            throw QuoteRequests::Refused("pool request shorter than its count");
        std::vector<TjmwResponse_Drune_HQ::TData> entries;
        for (uint16_t i = 0; i < count; ++i) {
            TjmwRequest_Drune_HQ::THQ e;
            std::memcpy(&e, b + 2 + i * sizeof e, sizeof e);
            if (!validMarket(e.Market)) continue;
            // A stock without a stored quote is left out, so the reply can be shorter than the
            // request. Entries have to be matched by market and code, not by position.
            if (const auto q = store().quote(e.Market, codeOf(e.Code)); q) {
                auto entry = zeroed<TjmwResponse_Drune_HQ::TData>();
                entry.Market = e.Market;
                entry.Detail = QuoteRequests::detail(*q);
                entries.push_back(entry);
            }
        }
        // One reply covers stocks of both markets, so it carries both dates and times; a market
        // without a row is sent as 0.
        const auto sh = store().market(1), sz = store().market(2);
        server.send(
            conn,
            [&](std::span<uint8_t> o) {
                return TjmwPackToClient::Drune_HQ(o, sh ? sh->tradeDate : 0, sh ? sh->tradeTime : 0,
                                                  sz ? sz->tradeDate : 0, sz ? sz->tradeTime : 0, entries,
                                                  kReply);
            },
            entries.size() * sizeof(TjmwResponse_Drune_HQ::TData) + 64);
    }

    QuoteServer& server;
    QuoteConnection& conn;
    const TjmwFullHead& head;
    const uint8_t* b;
    uint32_t n;
};

}  // namespace

void QuoteRequests::handle(QuoteServer& server, QuoteConnection& conn, const uint8_t* packet, uint32_t len) {
    // Inflating is the costly part of reading a request: an anonymous peer gets none of it, and
    // nobody gets more than a request can be long.
    if (len >= C_PACKAGE_HEAD_SIZE) {
        // The command is read from the packet as received, since this test has to come before
        // decoding. The length check above makes sure that its bytes are there.
        uint16_t cmd;
        std::memcpy(&cmd, packet + offsetof(TjmwFullHead, CmdID), sizeof cmd);
        if (cmd == TCmdID::Compress && !conn.loggedIn()) throw Refused("compressed request before the login");
    }
    std::vector<uint8_t> decoded;
    DecodePackage(packet, len, decoded, server.options().maxInflate);
    // run checks the command of the decoded packet once more, so a request that came compressed
    // goes through the same login test. The decoded bytes live until run returns, as the Handler's
    // pointers need.
    Handler(server, conn, decoded).run();
}

// Sends the stocks grouped by market, because a reply carries the closed flag, date and time of a
// single one. A list of (1, A), (2, B), (1, C) gives two replies: market 1 with A and C, then
// market 2 with B.
void QuoteRequests::sendQuotes(QuoteServer& server, QuoteConnection& conn,
                               const std::vector<std::pair<uint8_t, std::string>>& list) {
    std::map<uint8_t, std::vector<TstkDetailRec>> byMarket;
    QuoteStore& store = server.store();
    for (const auto& [market, code] : list) {
        if (!validMarket(market)) continue;
        // The group is made before the quote is looked up, so a known market whose stocks have no
        // quotes still gets a reply with no records.
        auto& details = byMarket[market];
        if (const auto q = store.quote(market, code); q) details.push_back(detail(*q));
    }
    for (auto& [market, details] : byMarket) {
        const auto m = store.market(market);
        if (!m) continue;
        const uint8_t mk = market;
        server.send(
            conn,
            [&](std::span<uint8_t> o) {
                return TjmwPackToClient::SingleHQ(o, mk, m->closed, m->tradeDate, m->tradeTime, details,
                                                  kReply);
            },
            details.size() * sizeof(TstkDetailRec) + 64);
    }
}

TstkDetailRec QuoteRequests::detail(const QuoteRow& q) {
    auto r = zeroed<TstkDetailRec>();
    r.Code = q.code;
    // Copies the values in their stored order behind the 10-byte code. q.v must hold no more than
    // 29 of them, or the copy would run past the end of the record.
    putFloats(reinterpret_cast<uint8_t*>(&r) + 10, q.v.data(), q.v.size());
    return r;
}

TstkDayRec QuoteRequests::day(const BarRow& b) {
    auto r = zeroed<TstkDayRec>();
    r.FDate = b.date;
    // The order of this array is the order of the floats in the record, which start at offset 4
    // behind the date; swapping two entries would swap them at the terminal.
    const double v[6] = {b.open, b.high, b.low, b.close, b.volume, b.amount};
    putFloats(reinterpret_cast<uint8_t*>(&r) + 4, v, 6);
    return r;
}

TstkMinuteDetail QuoteRequests::minute(const BarRow& b) {
    auto r = zeroed<TstkMinuteDetail>();
    // A minute bar keeps its time in the date field of BarRow as hour * 100 + minute, so 931 is
    // 9:31; the values of a day fit 16 bits easily.
    r.HourMinute = static_cast<uint16_t>(b.date);
    const double v[6] = {b.open, b.high, b.low, b.close, b.volume, b.amount};
    putFloats(reinterpret_cast<uint8_t*>(&r) + 2, v, 6);
    return r;
}

// Replaces each bar's volume and amount by the sum up to and including it, so volumes of 100, 50
// and 30 become 100, 150 and 180. The bars must come in time order. Prices stay those of the
// single minute.
std::vector<TstkMinuteDetail> QuoteRequests::runningMinutes(const std::vector<BarRow>& bars) {
    std::vector<TstkMinuteDetail> out;
    out.reserve(bars.size());
    // Summed as double and narrowed to float only in the finished record, so rounding errors do
    // not build up over the day.
    double volume = 0, amount = 0;
    for (const auto& b : bars) {
        volume += b.volume;
        amount += b.amount;
        // The change is made on a copy; the caller's bars keep their single-minute figures.
        BarRow m = b;
        m.volume = volume;
        m.amount = amount;
        out.push_back(minute(m));
    }
    return out;
}

TstkIlvoDataDay QuoteRequests::ilvoDay(const IlvoDayRow& d) {
    return TstkIlvoDataDay::Create(d.date, static_cast<float>(d.bigBuy), static_cast<float>(d.bigSell),
                                   static_cast<float>(d.buys), static_cast<float>(d.sells));
}

// Builds the name record for stocks and, through sectorNames, for sectors. The name must already
// be GBK, since no conversion happens here.
TstkCodeNameEx QuoteRequests::codeName(const std::string& code, const std::string& nameGbk,
                                       const std::string& simp) {
    auto r = zeroed<TstkCodeNameEx>();
    r.Code = code;
    r.Name = nameGbk;
    r.SimpCode = simp;
    return r;
}

TstkCQRec2 QuoteRequests::exRight(const ExRightRow& e) {
    // Zeroed first, so that bytes not assigned below go out as 0; the five amounts are narrowed
    // from double to float.
    auto r = zeroed<TstkCQRec2>();
    r.Code = e.code;
    r.Market = static_cast<uint8_t>(e.market);
    r.Dividend = static_cast<float>(e.dividend);
    r.Bonus = static_cast<float>(e.bonus);
    r.Extension = static_cast<float>(e.extension);
    r.Issue = static_cast<float>(e.issue);
    r.IssuePrice = static_cast<float>(e.issuePrice);
    return r;
}

}  // namespace quoteserver
