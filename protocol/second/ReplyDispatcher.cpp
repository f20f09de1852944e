/*
 * Takes one received packet from raw bytes to its effects. Dispatch decodes it and catches
 * whatever is thrown on the way, Handle picks a handler by command number, and the handler writes
 * into a store of FStores, tells FSink, or does both. Handlers that write files hold that file's
 * write lock while they change it, and most tell the sink after the lock is gone. A refusal is an
 * exception raised before the first write, so checks have to stay ahead of locks and writes. The
 * free functions at the top hold the name checks and the ini layout of a sector's members.
 */
#include "ReplyDispatcher.h"

#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <unordered_map>

#include "IniFiles.h"
#include "JMW_Protocol_Const.h"
#include "MD5.h"
#include "MREWSync.h"
#include "stkDayFiles.h"
#include "stkUtils.h"

namespace {

// The reply refused before anything was written.
class EReplyRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ends the handler by exception; Dispatch catches it as a std::exception and puts AWhat into the
// log line. Being noreturn, it lets a caller go on as if the check had passed.
[[noreturn]] void refuse(const std::string& AWhat) {
    throw EReplyRefused(AWhat);
}

// The 0 left by an impossible date is passed on to the file heads as it is; the reply is not
// refused for it.
TDateTime dateTimeOf(uint32_t ADate, uint32_t ATime) {
    TDateTime t = 0;
    stkUtils::TryIntToDateTime(ADate, ATime, t);  // an impossible date leaves 0
    return t;
}

// A code the reply names a per-stock file by; anything else drops the reply.
std::string plainCode(std::string AText, const char* AReply) {
    // AReply names the kind of reply in the log line, since the handlers share this check. Call it
    // before the code reaches an Append, which uses it to name a file.
    if (!IsPlainStockCode(AText)) refuse(std::string(AReply) + ": code is not a stock code");
    return AText;
}

// A zero-terminated copy of a code for the broadcasts: the receivers read up to the zero.
struct TCodeText {
    // One byte longer than the longest code and zeroed throughout, so even a code that fills
    // TstkLCode ends in a zero. A longer one is cut rather than overrunning the array.
    char Text[sizeof(TstkLCode) + 1] = {};
    explicit TCodeText(std::string_view ACode) {
        std::memcpy(Text, ACode.data(), std::min(ACode.size(), sizeof Text - 1));
    }
};

}  // namespace

// The views point at string literals, so they stay valid after the call.
std::string_view LoginRefusedText(uint8_t ATag) noexcept {
    switch (ATag) {
        case TCmdResult::UserNotExist:
            return "用户不存在";
        case TCmdResult::PasswordError:
            return "密码错误";
        case TCmdResult::VersionNotSupported:
            return "您的版本不被支持,请更新软件";
        case TCmdResult::AutoUpdateNotSupported:
            return "本版本不支持自动更新功能, 您的软件版本过旧,请登录官方网站重新下载安装";
        default:
            return {};
    }
}

// The name comes out of the packet, so SQLReply asks here before the sink gets it.
bool IsReplyCacheName(std::string_view AName) noexcept {
    return IsMD5Hex(AName);
}

// The empty test must come first: front() on an empty view is undefined. A ';' matters in first
// place only, so "a;b" passes and ";ab" does not.
bool IsPlainIniName(std::string_view AName) noexcept {
    return !AName.empty() && AName.front() != ';' && AName.find_first_of("\r\n[]=") == std::string_view::npos;
}

void WritePlateMembers(TMemIniFile& AIni, const std::string& APlateCode, int ACount,
                       const std::vector<std::string>& AMembers) {
    // The default 0 makes a missing key and a stored 0 look alike, and both get ACount. A stored
    // 25 stays 25 even when the reply now brings 30 members.
    if (AIni.ReadInteger("PlateIndex", APlateCode, 0) == 0)
        AIni.WriteInteger("PlateIndex", APlateCode, ACount);
    // Without the erase a shorter list would keep the tail of the old one: after five members, a
    // list of three would leave keys "3" and "4" behind.
    AIni.EraseSection(APlateCode);
    for (size_t i = 0; i < AMembers.size(); ++i) AIni.WriteString(APlateCode, std::to_string(i), AMembers[i]);
}

// ---- the packet ------------------------------------------------------------------------------

bool TReplyDispatcher::Dispatch(const uint8_t* APacket, uint32_t ALen) noexcept {
    // Declared outside the try so that the handlers below can log it. It is still 0 when decoding
    // itself failed, so such a packet is logged as "reply 0 dropped".
    uint16_t cmd = 0;
    try {
        std::vector<uint8_t> packet;
        DecodePackage(APacket, ALen, packet, C_MAX_REPLY_LENGTH);
        std::memcpy(&cmd, packet.data() + offsetof(TjmwFullHead, CmdID), sizeof cmd);
        Handle(packet);
        return true;
    } catch (const std::exception& e) {
        // Building the text allocates and the sink may throw too. Dispatch is noexcept, so an
        // exception leaving this block would end the program; a lost log line is the lesser harm.
        try {
            FSink.Log("reply " + std::to_string(cmd) + " dropped: " + e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            FSink.Log("reply " + std::to_string(cmd) + " dropped");
        } catch (...) {
        }
    }
    return false;
}

void TReplyDispatcher::Handle(const std::vector<uint8_t>& APacket) {
    TjmwFullHead head;
    std::memcpy(&head, APacket.data(), sizeof head);
    // A packet of another type is passed over without a log line, and Dispatch still returns true
    // for it.
    if (head.CmdType != TCmdType::ToClient) return;
    const uint8_t* body = APacket.data() + C_PACKAGE_HEAD_SIZE;
    // The subtraction is unsigned, so the decoded packet must hold at least a whole head; a
    // shorter one would wrap to a huge length.
    const auto len = static_cast<uint32_t>(APacket.size() - C_PACKAGE_HEAD_SIZE);
    // The login and SQL handlers get the whole packet, because they read the head or pass the
    // packet on to the cache. The other handlers get the body and its length.
    switch (head.CmdID) {
        case TCmdID::Login:
            Login(APacket, false);
            break;
        case TCmdID::LoginNew:
            Login(APacket, true);
            break;
        case TCmdID::SQL:
            SQLReply<TjmwResponse_SQL>(APacket, false);
            break;
        case TCmdID::SQL2:
            SQLReply<TjmwResponse_SQL2>(APacket, true);
            break;
        case TCmdID::SingleHQ:
            Quotes(body, len);
            break;
        case TCmdID::DayData:
            DayBars(body, len);
            break;
        case TCmdID::DayDetail:
            DayDetail(body, len);
            break;
        case TCmdID::CodeName2:
            CodeTable(body, len);
            break;
        case TCmdID::IlvoDayData:
            IlvoDays(body, len);
            break;
        case TCmdID::IlvoRealtime:
            IlvoRealtime(body, len);
            break;
        case TCmdID::IlvoDetailFull:
            IlvoDetailFull(body, len);
            break;
        case TCmdID::PlateCodeName:
            PlateCodeNames(body, len);
            break;
        case TCmdID::PlateStockDetail:
            PlateMembers(body, len);
            break;
        case TCmdID::BuySellPoint:
            BuySellPoints(body, len);
            break;
        case TCmdID::ScoreDayData:
            ScoreDays(body, len);
            break;
        case TCmdID::CQ:
            ExRights(body, len);
            break;
        case TCmdID::DruneHQ:
            PoolQuotes(body, len);
            break;
        default:
            break;  // 171 and 201 are taken without effect; the rest is not for the terminal
    }
}

// ---- login -----------------------------------------------------------------------------------

void TReplyDispatcher::Login(const std::vector<uint8_t>& APacket, bool ANewForm) {
    // The result of a login is in the head's tag byte, so a refusal or a kick-off is reported
    // without reading the body. Tags outside the three branches have no effect.
    const uint8_t tag = APacket[offsetof(TjmwFullHead, CmdTag)];
    if (tag >= TCmdResult::UserNotExist && tag <= TCmdResult::AutoUpdateNotSupported) {
        FSink.LoginRefused(tag, LoginRefusedText(tag));
    } else if (tag == TCmdResult::Kickoff) {
        FSink.LoginKickedOff();
    } else if (tag == TCmdResult::Success) {
        // Both unpackers fill these, but the level alone goes on to the sink. LoginAccepted
        // follows the unpacking, so if that throws, the login is not reported as accepted.
        uint32_t a = 0;
        int32_t level = 0;
        TDateTime loginTime = 0;
        const auto len = static_cast<uint32_t>(APacket.size());
        if (ANewForm) {
            TjmwPackToClient::Unpack_Login_New(APacket.data(), len, a, level, loginTime);
        } else {
            std::string text;
            TjmwPackToClient::Unpack_Login(APacket.data(), len, a, level, loginTime, text);
        }
        FSink.LoginAccepted(level);
    }
}

// ---- SQL replies -----------------------------------------------------------------------------

template <class T>
void TReplyDispatcher::SQLReply(const std::vector<uint8_t>& APacket, bool ACache) {
    const auto len = static_cast<uint32_t>(APacket.size());
    const T& r = ReadReplyPackage<T>(APacket.data(), len);
    const std::string text = r.ReadData();
    // WParam is the address: 3 with LParam 7 goes to the plug-in at position 3 as the answer to
    // its request 7. With WParam 0 there is no receiver, and LParam 1 marks the end of the login;
    // other values deliver nothing, though an SQL2 reply may still be cached.
    if (r.WParam != 0)
        FSink.DeliverReply(r.WParam, r.LParam, text.c_str(), static_cast<int>(text.size()));
    else if (r.LParam == 1)
        FSink.SQLLoginComplete();
    // Delivery comes before caching, so a bad cache name costs the cache entry and not the answer.
    // The log text can name a fixed command because Handle asks for caching in the SQL2 case
    // alone.
    if (!ACache) return;
    const std::string name = r.MD5();
    if (IsReplyCacheName(name))
        FSink.WriteReplyCache(name, APacket.data(), len);
    else
        FSink.Log("reply 93: cache name is not 32 hexadecimal digits; not cached");
}

// ---- quotes, days, minutes -------------------------------------------------------------------

void TReplyDispatcher::Quotes(const uint8_t* ABody, uint32_t ALen) {
    const auto& r = ReadReply<TjmwResponse_FullHQ>(ABody, ALen);
    TClientFileManater* store = FStores.Market(r.MarketID);
    if (!store) return;
    // The whole reply under one write lock of the quote file (WriteDetail takes it again at no
    // cost): taking it per quote cost more than the writes. The plug-ins hear of the quotes once
    // it is released, in the reply's order, so that no plug-in code runs under the store's lock;
    // a failing write still tells them of the quotes written before it.
    int written = 0;
    std::exception_ptr failed;
    {
        TWriteLock<TBufferFile_ClientDetail> lock(*store->Detail());
        try {
            // The counter lives outside the lock and moves on after a write has succeeded. If the
            // third of five quotes fails, it stays at 2, and quotes 0 and 1 are broadcast below.
            for (; written < r.StockCount; ++written)
                store->WriteDetail(r.MarketClosed, r.Date, r.Time, *r.GetStockDetail(written));
        } catch (...) {
            // Kept instead of thrown on, so that the block ends normally, the lock is released and
            // the broadcasts can run first.
            failed = std::current_exception();
        }
    }
    for (int i = 0; i < written; ++i) FSink.DetailChanged(*r.GetStockDetail(i), r.MarketID);
    // Skips the chart's reload and lets Dispatch log the packet and return false, although the
    // quotes counted above stay written.
    if (failed) std::rethrow_exception(failed);
    FSink.ChartQuotes();
}

void TReplyDispatcher::DayBars(const uint8_t* ABody, uint32_t ALen) {
    const auto& r = ReadReply<TjmwResponse_DayData>(ABody, ALen);
    TClientFileManater* store = FStores.Market(r.MarketID);
    if (!store) return;
    const std::string code = plainCode(r.Code.ToString(), "day bars");
    store->Day()->Append(code, r.MarketID, r.GetDayData(0), r.StartIndex, r.DayCount);
    FSink.ChartDayBars(*store, code);
    // The temporary lives until the end of this statement, so the receiver may read the text
    // during the call but must not keep the pointer.
    FSink.QuoteArrived(TCodeText(code).Text, r.MarketID);
}

// Writes to no store and so looks none up: the minutes go straight to the chart.
void TReplyDispatcher::DayDetail(const uint8_t* ABody, uint32_t ALen) {
    const auto& r = ReadReply<TjmwResponse_DayDetail>(ABody, ALen);
    // The items are handed on below by a cast, without a copy. With unequal sizes every item after
    // the first would be read from the wrong place.
    static_assert(sizeof(TstkRealtimeRec) == sizeof(TjmwDayDetailItem));
    TDayDetailData d;
    d.Code = r.Code.ToString();
    d.Open = r.Open;
    d.High = r.High;
    d.Low = r.Low;
    d.PrvClose = r.PrvClose;
    d.Details = reinterpret_cast<const TstkRealtimeRec*>(ABody + sizeof r);
    d.Count = r.Count;
    d.Market = r.MarketID;
    d.IsIndex = r.IsIndex;
    FSink.ChartDayDetail(d);
}

// Big-order day sums are kept as day bars are: the chart's big-order view reads these files.
void TReplyDispatcher::IlvoDays(const uint8_t* ABody, uint32_t ALen) {
    const auto& r = ReadReply<TjmwResponse_IlvoDayData>(ABody, ALen);
    TClientFileManater* store = FStores.Market(r.MarketID);
    if (!store) return;
    const std::string code = plainCode(r.Code.ToString(), "big-order days");
    // An empty reply leaves the file alone, but the chart and the plug-ins are still told, so a
    // waiting view learns that the answer came.
    if (r.DayCount > 0)
        store->IlvoDay()->Append(code, r.MarketID, r.LastDay, r.GetDayData(0), r.StartIndex, r.DayCount);
    FSink.ChartKLineData();
    FSink.IlvoDayArrived(TCodeText(code).Text, r.MarketID);
}

// ---- code tables -----------------------------------------------------------------------------

void TReplyDispatcher::CodeTable(const uint8_t* ABody, uint32_t ALen) {
    const auto& r = ReadReply<TjmwResponse_CodeName>(ABody, ALen);
    TClientFileManater* store = FStores.Market(r.MarketID);
    if (!store || !store->CodeName()) return;
    const TDateTime dt = dateTimeOf(r.Date, r.Time);
    const auto* records = r.GetCodeNames(0);
    {
        TBufferFile_CodeNameEx& f = *store->CodeName();
        TWriteLock<TBufferFile_CodeNameEx> lock(f);
        // The order matters: the buffer must have room for StockCount records before the copy, and
        // the index is rebuilt last because the old one describes the previous table.
        f.SetRecordCount(r.StockCount);
        if (r.StockCount > 0)
            std::memcpy(f.Buff().data(), records, size_t(r.StockCount) * sizeof(TstkCodeNameEx));
        f.WriteBuffer();
        f.WriteHead(r.Date, r.Time, dt, false);
        f.BuildIndex(true);
    }
    // The four files that follow the code table take its list (those not of its day and count).
    store->SetUpCodeList(records, r.StockCount, r.Date, dt, "code table of " + std::to_string(r.Date));
    // Called after the lock's block has closed, so the sink's code does not run under the code
    // table's write lock.
    FSink.CodeListChanged(r.MarketID, records, r.StockCount);
}

// ---- big orders ------------------------------------------------------------------------------

void TReplyDispatcher::IlvoRealtime(const uint8_t* ABody, uint32_t ALen) {
    const auto& r = ReadReply<TjmwResponse_IlvoRealtime>(ABody, ALen);
    TClientFileManater* store = FStores.Market(r.MarketID);
    if (!store) return;
    // Readers on other threads hold the read lock: the record is not written under their feet.
    TBufferFile_IlvoDetail& f = *store->IlvoDetail();
    TWriteLock<TBufferFile_IlvoDetail> lock(f);
    // The reply carries a complete record with its date and time, so it is stored as it came, at
    // the place its code has in the file.
    f.WriteRecordBufferByCode(r.Code.ToString(), &r.Record(), sizeof(TstkIlvoRealtime));
}

void TReplyDispatcher::IlvoDetailFull(const uint8_t* ABody, uint32_t ALen) {
    const auto& r = ReadReply<TjmwResponse_IlvoDetaill_Full>(ABody, ALen);
    TClientFileManater* store = FStores.Market(r.MarketID);
    if (!store) return;
    TBufferFile_IlvoDetail& f = *store->IlvoDetail();
    TWriteLock<TBufferFile_IlvoDetail> lock(f);
    // With no head, or a head of another day, the file is laid out anew: size, cleared buffer,
    // codes in the reply's order, then the index. That has to precede the loop below, which finds
    // records by code. A further reply of the same day skips this and overwrites amounts in the
    // existing layout.
    if (const TstkDataHeaderFull* h = f.Head(); !h || h->Date != r.Date) {
        f.SetRecordCount(r.Count);
        f.ResetBuffer(r.Date);
        for (int i = 0; i < r.Count; ++i) f.Buff(i).Code = r.GetRecords(i)->Code;
        f.WriteBuffer();
        f.BuildIndex(true);
    }
    for (int i = 0; i < r.Count; ++i) {
        const TstkIlvoDetail& e = *r.GetRecords(i);
        TstkIlvoRealtime rec;
        rec.Date = r.Date;
        rec.Time = r.Time;
        // The item has no date or time of its own. It is copied in from byte 8 on, behind the two
        // fields just set, so both layouts must keep agreeing on that offset.
        std::memcpy(reinterpret_cast<uint8_t*>(&rec) + 8, &e, sizeof e);
        f.WriteRecordBufferByCode(e.Code.ToString(), &rec, sizeof rec);
    }
    // The date stamped here is what the test above compares when the next full reply arrives.
    f.WriteHead(r.Date, r.Time, 0, false);
}

// ---- sectors ---------------------------------------------------------------------------------

void TReplyDispatcher::PlateCodeNames(const uint8_t* ABody, uint32_t ALen) {
    const auto& r = ReadReply<TjmwResponse_PlateCodeName>(ABody, ALen);
    if (!FStores.Plate) return;
    const TDateTime dt = dateTimeOf(r.Date, r.Time);
    {
        TBufferFile_PlateCodeName& f = *FStores.Plate->CodeName();
        TWriteLock<TBufferFile_PlateCodeName> lock(f);
        f.SetRecordCount(r.Count);
        if (r.Count > 0)
            std::memcpy(f.Buff().data(), r.GetRecords(0), size_t(r.Count) * sizeof(TstkPlateCodeName));
        f.WriteBuffer();
        f.WriteHead(r.Date, r.Time, dt, false);
        f.BuildIndex(true);
    }
    // The name file's lock has been released by now; the two files are locked one after the other,
    // never together.
    TBufferFile_PlateIlvoDetail& f = *FStores.Plate->IlvoDetail();
    TWriteLock<TBufferFile_PlateIlvoDetail> lock(f);
    // Records are by position: the amounts go with their sector to its new position, and a
    // position now held by another sector does not keep the old one's amounts.
    std::unordered_map<std::string, TstkPlateIlvoDetail> previous;
    // Full copies, because resizing and refilling the buffer would destroy the old records before
    // they are looked up. If a code occurs twice, emplace keeps the first.
    for (const TstkPlateIlvoDetail& rec : f.Buff()) previous.emplace(rec.Code.ToString(), rec);
    f.SetRecordCount(r.Count);
    for (int i = 0; i < r.Count; ++i) {
        const TstkCode& code = r.GetRecords(i)->Code;
        const auto it = previous.find(code.ToString());
        TstkPlateIlvoDetail& rec = f.Buff(i);
        // With A, B, C stored and C, A, D arriving, C's amounts move from position 2 to 0 and A's
        // from 0 to 1, D starts with an empty record, and B's are dropped.
        rec = it != previous.end() ? it->second : TstkPlateIlvoDetail{};
        // Needed for a new sector, whose fresh record has no code yet.
        rec.Code = code;
    }
    f.WriteBuffer();
    f.WriteHead(r.Date, r.Time, dt, false);
}

void TReplyDispatcher::PlateMembers(const uint8_t* ABody, uint32_t ALen) {
    const auto& r = ReadReply<TjmwResponse_PlateStockDetail>(ABody, ALen);
    const std::string plate = r.Code.ToString();
    // The code becomes both a section name and a key in the sector index, hence the strict test.
    // Member texts become values, where '=' or '[' do no harm, so the loop below looks for line
    // breaks only.
    if (!IsPlainIniName(plate)) refuse("sector members: sector code is not a plain name");
    std::vector<std::string> members;
    members.reserve(r.Count);
    for (int i = 0; i < r.Count; ++i) {
        std::string m = r.GetRecords(i)->ToString();
        if (m.find_first_of("\r\n") != std::string::npos)
            refuse("sector members: member text with a line break");
        members.push_back(std::move(m));
    }
    // Reached only when every member has passed; one bad text refuses the whole list, so the index
    // never gets part of a sector.
    FSink.PlateMembers(plate, r.Count, members);
}

// ---- buy/sell points, scores, ex-rights ------------------------------------------------------

void TReplyDispatcher::BuySellPoints(const uint8_t* ABody, uint32_t ALen) {
    const auto& r = ReadReply<TjmwResponse_BSPoint>(ABody, ALen);
    // One manager serves both markets, so the market byte is tested here instead of through
    // FStores.Market.
    if (!FStores.BSP || (r.MarketID != MARKET_SH && r.MarketID != MARKET_SZ)) return;
    const std::string code = plainCode(r.Code.ToString(), "buy/sell points");
    // No points: no last date to stamp the file with, and nothing to write.
    if (r.Count > 0) {
        TWriteLock<TstkBSPManager> lock(*FStores.BSP);
        // The last point's date stamps the file. It is read at Count - 1, which the test above
        // keeps from becoming -1.
        FStores.BSP->AppendData(code, r.MarketID, r.StartIndex, r.Count, r.GetDayData(r.Count - 1)->Date,
                                r.CheckDate, r.GetDayData(0));
    }
    FSink.ChartKLineData();
    FSink.BSPChanged(TCodeText(code).Text, r.MarketID);
}

void TReplyDispatcher::ScoreDays(const uint8_t* ABody, uint32_t ALen) {
    const auto& r = ReadReply<TjmwResponse_ScoreDayData>(ABody, ALen);
    TClientFileManater* store = FStores.Market(r.MarketID);
    if (!store) return;
    const std::string code = plainCode(r.Code.ToString(), "score days");
    // As with the points, the last day's date is read at DayCount - 1, so an empty reply must not
    // get here. The chart is refreshed either way.
    if (r.DayCount > 0)
        store->ScoreDay()->AppendData(code, r.MarketID, r.Index, r.DayCount,
                                      r.GetDayData(r.DayCount - 1)->Date, r.CheckDate, r.GetDayData(0));
    FSink.ChartKLineData();
}

void TReplyDispatcher::ExRights(const uint8_t* ABody, uint32_t ALen) {
    const auto& r = ReadReply<TjmwResponse_CQ>(ABody, ALen);
    if (!FStores.CQ) return;
    // The header keeps Index + 1 for the next request, and its count never shrinks: a wrong
    // running number would stop every later ex-rights update.
    if (r.Index < 0 || r.Index == std::numeric_limits<int32_t>::max())
        refuse("ex-rights: impossible running number");
    // A pass of its own before the lock: a bad code in the last record must refuse the reply
    // before the first one is appended. Records of other markets are not checked here.
    for (int i = 0; i < r.Count; ++i) {
        const TstkCQRec2& e = *r.GetRecords(i);
        if ((e.Market == MARKET_SH || e.Market == MARKET_SZ) && !IsPlainStockCode(e.Code.ToString()))
            refuse("ex-rights: code is not a stock code");
    }
    // Held across the records and the head, so a reader that takes the lock does not see new
    // records with the old running number.
    TWriteLock<TstkCQManager> lock(*FStores.CQ);
    if (FStores.CQ->GetHead())
        for (int i = 0; i < r.Count; ++i) {
            const TstkCQRec2& e = *r.GetRecords(i);
            FStores.CQ->AppendData(e.Code.ToString(), e.Market, r.Date, e.Dividend, e.Bonus, e.Extension,
                                   e.Issue, e.IssuePrice);
        }
    // An Index of 41 is kept as 42. The cast comes before the addition, which is therefore
    // unsigned.
    FStores.CQ->WriteHead(r.Date, 0, static_cast<uint32_t>(r.Index) + 1, 0);
}

// ---- pool quotes -----------------------------------------------------------------------------

void TReplyDispatcher::PoolQuotes(const uint8_t* ABody, uint32_t ALen) {
    const auto& r = ReadReply<TjmwResponse_Drune_HQ>(ABody, ALen);
    // Each quote names its own market, so one reply can write to both stores, each with its own
    // date and time. A quote of another market, or of one without a store, is skipped and the rest
    // go on.
    for (int i = 0; i < r.StockCount; ++i) {
        const auto& e = *r.GetRecords(i);
        if (e.Market == MARKET_SH && FStores.SH)
            FStores.SH->WriteDetail(false, r.Date_SH, r.Time_SH, e.Detail);
        else if (e.Market == MARKET_SZ && FStores.SZ)
            FStores.SZ->WriteDetail(false, r.Date_SZ, r.Time_SZ, e.Detail);
    }
    // Sent once after the loop, so the receiver finds the whole batch written; there is no
    // DetailChanged per quote here.
    FSink.PoolQuotesArrived();
}
