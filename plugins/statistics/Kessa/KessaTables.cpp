/*
 * Describes the statistics windows, web pages and menu entries as constant tables and builds the
 * request texts and page addresses from them. A menu entry names a window and the request kinds to
 * send; the window's row names the same kinds with their columns, and kRequests gives the
 * procedure and numbers for each kind. The tables are joined by position and number alone, so a
 * new or moved row must be matched in the others. The functions keep no state: the user level and
 * the day come in as arguments.
 */
#include "KessaTables.h"

#include "RequestText.h"
#include "WebFormBase.h"

#include <cmath>

namespace {

using F = TGridFieldType;
using C = TCellFormat;

// 大宗交易信息 (kind 6). A row without a date shows an empty cell, as in every other window.
const TGridColumn kBlockTrades[] = {
    {0, F::Date, "日期", C::DateYYYYMMDD, stDate, 80},
    {1, F::Text, "代码", C::AsIs, stCode, 60},
    {2, F::Text, "名称", C::AsIs, stName, 70},
    {3, F::Double, "成交价", C::Fixed2, stDefNum, 60},
    {4, F::Double, "成交量(万股)", C::Fixed2, stDefNum, 80},
    {5, F::Double, "金额(万元)", C::Fixed2, stDefNum, 80},
    {6, F::Text, "买方营业部", C::AsIs, stDefText, 180},
    {7, F::Text, "卖方营业部", C::AsIs, stDefText, 180},
    {8, F::Double, "收盘价", C::Fixed2, stDefNum, 60},
    {9, F::Double, "折溢价(%)", C::Fixed2, stDefNum, 70},
};

// 大事早知 (kind 0).
const TGridColumn kEvents[] = {
    {0, F::Text, "代码", C::AsIs, stCode, 60},       {1, F::Text, "名称", C::AsIs, stName, 70},
    {2, F::Text, "事件", C::AsIs, stDefText, 300},   {3, F::Integer, nullptr, C::AsIs, stDefText},
    {4, F::Date, "日期", C::DateYYMMDD, stDate, 70},
};

// 高管买卖 (kind 7).
const TGridColumn kInsiders[] = {
    {0, F::Text, "代码", C::AsIs, stCode, 60},
    {1, F::Text, "名称", C::AsIs, stName, 70},
    {2, F::Text, "高管名称", C::AsIs, stDefText, 70},
    {3, F::Text, "职务", C::AsIs, stDefText, 80},
    {4, F::Double, "变动(万股)", C::Fixed2, stDefNum, 75},
    {5, F::Double, "均价(元)", C::Fixed2, stDefNum, 65},
    {6, F::Double, "现持(万股)", C::Fixed2, stDefNum, 75},
    {7, F::Date, "日期", C::DateYYMMDD, stDate, 70},
    {8, F::Text, "变动原因", C::AsIs, stDefText, 120},
};

// H股增减 (kind 10). Field 5 is kept but not shown; the date is field 6.
const TGridColumn kHShares[] = {
    {0, F::Text, "代码", C::AsIs, stCode, 60},         {1, F::Text, "名称", C::AsIs, stName, 70},
    {2, F::Text, "大行名称", C::AsIs, stDefText, 180}, {3, F::Double, "增减(万股)", C::Fixed2, stDefNum, 80},
    {4, F::Double, "均价", C::Fixed2, stDefNum, 65},   {5, F::Text, nullptr, C::AsIs, stDefText},
    {6, F::Date, "日期", C::DateYYMMDD, stDate, 70},
};

// 股东增减, upper grid (kind 2).
const TGridColumn kHolders[] = {
    {0, F::Date, "起始日", C::DateYYMMDD, stDate, 65},
    {1, F::Date, "结束日", C::DateYYMMDD, stDate, 65},
    {2, F::Text, "代码", C::AsIs, stCode, 60},
    {3, F::Text, "名称", C::AsIs, stName, 70},
    {4, F::Text, "股东", C::AsIs, stDefText, 180},
    {5, F::Double, "价格", C::Fixed2, stDefNum, 60},
    {6, F::Double, "数量(万股)", C::Fixed2, stDefNum, 75},
    {7, F::Double, "比例(%)", C::Fixed2, stDefNum, 60},
    {8, F::Double, "最终比例(%)", C::Fixed2, stDefNum, 80},
    {9, F::Text, "备注", C::AsIs, stDefText, 60},
};

// 股东增减, lower grid (kind 11).
const TGridColumn kLockUps[] = {
    {0, F::Date, "承诺日", C::DateYYMMDD, stDate, 65},
    {1, F::Text, "代码", C::AsIs, stCode, 60},
    {2, F::Text, "名称", C::AsIs, stName, 70},
    {3, F::Date, "解禁日", C::DateYYMMDD, stDate, 65},
    {4, F::Double, "解禁数量(万股)", C::Fixed2, stDefNum, 100},
    {5, F::Double, "解禁比例(%)", C::Fixed2, stDefNum, 80},
    {6, F::Text, "承诺事项", C::AsIs, stDefText, 230},
};

// 第三只眼（日数据） (kind 3).
const TGridColumn kDaily[] = {
    {0, F::Integer, nullptr, C::AsIs, stDefNum},  {1, F::Date, "日期", C::DateMMDD, stDate, 50},
    {2, F::Double, nullptr, C::AsIs, stDefNum},   {3, F::Double, nullptr, C::AsIs, stDefNum},
    {4, F::Integer, "新高数", C::AsIs, stDefNum}, {5, F::Integer, "新低数", C::AsIs, stDefNum},
    {6, F::Integer, nullptr, C::AsIs, stDefNum},  {7, F::Integer, "涨停数", C::AsIs, stDefNum},
    {8, F::Integer, "跌停数", C::AsIs, stDefNum}, {9, F::Double, "汇率", C::Fixed4, stDefNum},
};

// 第三只眼（周数据） (kind 4).
const TGridColumn kWeekly[] = {
    {0, F::Integer, "周数", C::AsIs, stDate},     {1, F::Integer, "新高数", C::AsIs, stDefNum},
    {2, F::Integer, "新低数", C::AsIs, stDefNum}, {3, F::Integer, "涨停数", C::AsIs, stDefNum},
    {4, F::Integer, "跌停数", C::AsIs, stDefNum}, {5, F::Integer, "开户数", C::AsIs, stDefNum},
};

// 第三只眼（月数据） (kind 5): every column after 新高 shows nothing for 0.
const TGridColumn kMonthly[] = {
    {0, F::Text, "月份", C::AsIs, stDate},
    {1, F::Integer, "新高", C::AsIs, stDefNum},
    {2, F::Integer, "新低数", C::NumberOrEmpty, stDefNum},
    {3, F::Integer, "涨停数", C::NumberOrEmpty, stDefNum},
    {4, F::Integer, "跌停数", C::NumberOrEmpty, stDefNum},
    {5, F::Integer, "开户数", C::NumberOrEmpty, stDefNum},
    {6, F::Double, "CPI", C::Fixed2OrEmpty, stDefNum},
    {7, F::Double, "PPI", C::Fixed2OrEmpty, stDefNum},
    {8, F::Integer, "信贷数据", C::NumberOrEmpty, stDefNum},
};

// 财经日历 (kind 1).
const TGridColumn kCalendar[] = {
    {0, F::Text, "事件", C::AsIs, stDefText, 300},
    {1, F::Integer, nullptr, C::AsIs, stDefText},
    {2, F::Date, "日期", C::DateYYMMDD, stDate},
};

// Ilvo综合 (kind 9): the report's number is kept for its page.
const TGridColumn kFundReports[] = {
    {0, F::Integer, nullptr, C::AsIs, stDefText},
    {1, F::Date, "标题", C::ReportTitle, stDefText, 173},
};

}  // namespace

// A row's position is its window number, which also indexes KessaGridForms and is what the menu
// entries refer to. A second kind of -1 with an empty column list means one grid; 股东增减 is the row
// with two, and its kinds and column lists stand in the same order. A kind may appear in one row
// only, since a reply goes to the first open window that has it. Columns read fields by number, so
// they follow the order in which the server sends them.
const TKessaGridKind C_KessaGrids[C_KESSA_GRIDS] = {
    {"fmKessaDSZZ",
     "大事早知",
     594,
     525,
     {kkEvents, -1},
     {kEvents, {}},
     kpDateOrCode,
     kwCodeFocused,
     true,
     false},
    {"fmKessaDZJY",
     "大宗交易信息",
     655,
     418,
     {kkBlockTrades, -1},
     {kBlockTrades, {}},
     kpDateOrCode,
     kwCodeChecked,
     true,
     false},
    {"fmKessaGDZJ",
     "股东增减",
     686,
     546,
     {kkHolders, kkLockUps},
     {kHolders, kLockUps},
     kpCodeOnly,
     kwCodeEditOnly,
     false,
     false},
    {"fmKessaGGMM",
     "高管买卖",
     659,
     454,
     {kkInsiders, -1},
     {kInsiders, {}},
     kpDateOrCode,
     kwCodeFocused,
     false,
     false},
    {"fmKessaHGZJ", "H股增减", 645, 431, {kkHShares, -1}, {kHShares, {}}, kpDateOrCode, kwNever, true, true},
    {"fmKessaDSZY",
     "第三只眼（日数据）",
     472,
     243,
     {kkDaily, -1},
     {kDaily, {}},
     kpNone,
     kwNone,
     false,
     false},
    {"fmKessaIlvoZH",
     "Ilvo综合",
     472,
     243,
     {kkFundReports, -1},
     {kFundReports, {}},
     kpNone,
     kwNone,
     false,
     false},
    {"fmKessaCJRL", "财经日历", 472, 243, {kkCalendar, -1}, {kCalendar, {}}, kpNone, kwNone, false, false},
    {"fmKessaDSZY_Week",
     "第三只眼（周数据）",
     472,
     243,
     {kkWeekly, -1},
     {kWeekly, {}},
     kpNone,
     kwNone,
     false,
     false},
    {"fmKessaDSZY_Month",
     "第三只眼（月数据）",
     472,
     243,
     {kkMonthly, -1},
     {kMonthly, {}},
     kpNone,
     kwNone,
     false,
     false},
};

// The position is the window number, as with the grids. The first flag asks for the day's token,
// which is appended bare, so those paths must end with "pwd=": 盈亏全景 has both, 期指数据 neither. The
// second flag makes HandleKeyWizzard return 2. A null path stands for a window without a page: it
// opens, but nothing is loaded.
const TKessaWebKind C_KessaWebs[C_KESSA_WEBS] = {
    {"fmKessaJDZX", "焦点资讯", "/script/article/jdzx.aspx?css=jmw2010", false, false},
    {"fmKessaDXFJJ", "大小非解禁", "/dxf/dp.aspx?css=jmw2010&pwd=", true, false},
    {"fmKessaYKQJ", "盈亏全景", "/script/forecast.aspx?css=jmw2010&pwd=", true, true},
    {"fmKessaCWYQ", "财务引擎", "/script/cwyq.aspx?css=jmw2010&pwd=", true, true},
    {"fmKessaIlvoView", "Ilvo数据", "/topwin2/?css=jmw2010&pwd=", true, true},
    {"fmKessaYBSJ", "研报索骥", "/script/rating.aspx?css=jmw2010&pwd=", true, true},
    {"fmKessaNBJJ", "涨跌淘宝", "/script/StockJDPH.aspx?css=jmw2010", false, true},
    {"fmKessa_QZSJ", "期指数据", "/IF/?css=jmw2010", false, false},
    {"fmKessaLTZF", "fmKessaLTZF", nullptr, false, false},
    {"fmKessaHBZC", "fmKessaHBZC", nullptr, false, false},
};

// The position is the command's index in the menu. The kinds of a grid entry must be those of its
// window in C_KessaGrids, or the reply finds no grid to fill. Web entries carry -1 twice, as
// RunEntry returns before it looks at kinds. 货币政策 has window -1, which must not be used as an
// index; its entry just sends a request, and the reply opens as an article.
const TKessaEntry C_KessaEntries[C_KESSA_ENTRIES] = {
    {"焦点资讯", TKessaEntry::Web, kwbFocus, {-1, -1}},
    {"大事早知", TKessaEntry::Grid, kgEvents, {kkEvents, -1}},
    {"大宗交易", TKessaEntry::Grid, kgBlockTrades, {kkBlockTrades, -1}},
    {"大小非解禁", TKessaEntry::Web, kwbLockUps, {-1, -1}},
    {"盈亏全景", TKessaEntry::Web, kwbProfits, {-1, -1}},
    {"股东增减", TKessaEntry::Grid, kgHolders, {kkHolders, kkLockUps}},
    {"高管买卖", TKessaEntry::Grid, kgInsiders, {kkInsiders, -1}},
    {"H股增减", TKessaEntry::Grid, kgHShares, {kkHShares, -1}},
    {"货币政策", TKessaEntry::Article, -1, {kkPolicy, -1}},
    {"第三只眼", TKessaEntry::Grid, kgDaily, {kkDaily, -1}},
    {"财务引擎", TKessaEntry::Web, kwbFinance, {-1, -1}},
    {"龙头战法", TKessaEntry::Web, kwbEmpty1, {-1, -1}},
    {"Ilvo数据", TKessaEntry::Web, kwbIlvo, {-1, -1}},
    {"Ilvo综合", TKessaEntry::Grid, kgFundReports, {kkFundReports, -1}},
    {"研报索骥", TKessaEntry::Web, kwbReports, {-1, -1}},
    {"财经日历", TKessaEntry::Grid, kgCalendar, {kkCalendar, -1}},
    {"周数据", TKessaEntry::Grid, kgWeekly, {kkWeekly, -1}},
    {"月数据", TKessaEntry::Grid, kgMonthly, {kkMonthly, -1}},
    {"涨跌淘宝", TKessaEntry::Web, kwbMovers, {-1, -1}},
    {"期指数据", TKessaEntry::Web, kwbFutures, {-1, -1}},
};

namespace {

// Per kind: the procedure and its numbers for the default list, a code and a day (-1: no such
// variant, the default list is asked).
struct TRequestShape {
    const char* Proc;
    int Plain, ByCode, ByDate;
};
// Indexed by request kind. Kind 2 (股东增减) uses number 2 for the default list and 102 for a code,
// and has no day variant. Kind 6 (大宗交易) uses 15 both with and without a code, so there the extra
// argument alone tells the two apart. The default number of kind 0 is also written out in
// KessaRequest; the two change together.
const TRequestShape kRequests[C_KESSA_KINDS] = {
    {"sp_jmw_大事早知", 2, 3, 5},   {"sp_jmw_大事早知", 9, -1, -1}, {"sp_jmw_百宝箱", 2, 102, -1},
    {"sp_jmw_百宝箱", 12, -1, -1},  {"sp_jmw_百宝箱", 20, -1, -1},  {"sp_jmw_百宝箱", 21, -1, -1},
    {"sp_jmw_百宝箱", 15, 15, 16},  {"sp_jmw_百宝箱", 6, 107, 7},   {"sp_jmw_百宝箱", 11, -1, -1},
    {"sp_jmw_Ilvo综合", 0, -1, -1}, {"sp_jmw_百宝箱", 4, 105, 5},   {"sp_jmw_百宝箱", 3, 103, -1},
};

std::optional<QString> DayArg(double ADay) {
    const QDateTime dt = GridDateTime(ADay);
    // An unusable day refuses the request instead of falling back to the default list.
    if (!dt.isValid()) return std::nullopt;
    // The time of day is dropped: 2010-05-04 13:30 is sent as the quoted day 2010-05-04.
    return QuotedRequestArg(dt.date().toString(QStringLiteral("yyyy-MM-dd")));
}

}  // namespace

// Tries the code variant, then the day variant, then the default list. An unknown kind or a
// malformed argument gives no text, and PluginProc then logs the refusal and sends nothing.
std::optional<QString> KessaRequest(int AKind, int AUserLv, const TKessaArg& AArg) {
    if (AKind < 0 || AKind >= C_KESSA_KINDS) return std::nullopt;
    const TRequestShape& r = kRequests[AKind];
    const QString proc = QString::fromUtf8(r.Proc) + QLatin1Char(' ');
    // A blank code, or a kind without a code variant, falls through to the default list. The code
    // is not checked in that case: kind 1 with any text and level 3 becomes "sp_jmw_大事早知 9,3".
    const bool code = AArg.What == TKessaArg::ByCode && !AArg.Code.trimmed().isEmpty() && r.ByCode >= 0;
    const bool date = AArg.What == TKessaArg::ByDate && r.ByDate >= 0;
    if (code) {
        const std::optional<QString> arg = StockCodeRequestArg(AArg.Code);
        if (!arg) return std::nullopt;
        // Kind 7 with a code and level 3 starts "sp_jmw_百宝箱 107,3," and ends with the code. The
        // argument is joined on after the numbers are filled in, so a percent sign in it could not
        // be taken for a marker.
        return proc + QStringLiteral("%1,%2,").arg(r.ByCode).arg(AUserLv) + *arg;
    }
    if (date) {
        const std::optional<QString> arg = DayArg(AArg.Day);
        if (!arg) return std::nullopt;
        // Kind 6 with a day and level 3 starts "sp_jmw_百宝箱 16,3,". A day given for kind 2 does not
        // get here, as its ByDate is -1.
        return proc + QStringLiteral("%1,%2,").arg(r.ByDate).arg(AUserLv) + *arg;
    }
    // The events' default list is asked for level 16 whatever the user's level.
    if (AKind == kkEvents) return proc + QStringLiteral("2,16");
    // Kind 9 with level 3 gives "sp_jmw_Ilvo综合 0,3".
    return proc + QStringLiteral("%1,%2").arg(r.Plain).arg(AUserLv);
}

QString KessaPageUrl(const TKessaWebKind& AKind, const QDate& ADay) {
    // RunEntry takes the empty address as a sign not to browse and shows the window as it is.
    if (!AKind.Path) return QString();
    QString url = InfoSitePageUrl(QString::fromUtf8(AKind.Path));
    // The token goes at the very end, right behind "pwd=". It depends on the day, so an address
    // should be built when it is needed rather than kept.
    if (AKind.Token) url += DailyWebToken(ADay);
    return url;
}

// Successive arg calls fill the lowest marker left, so their order must stay token, level, report
// number: level 3 and report 120 give "a=3&b=120".
QString KessaReportUrl(int AUserLv, int AID, const QDate& ADay) {
    return InfoSitePageUrl(QStringLiteral("/zjl/sczjl.aspx?pwd=%1&a=%2&b=%3&css=jmw2010")
                               .arg(DailyWebToken(ADay))
                               .arg(AUserLv)
                               .arg(AID));
}
