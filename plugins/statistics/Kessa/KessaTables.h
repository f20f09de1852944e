#pragma once
// What TPluginKessa knows as data: its twenty menu entries, the request texts of its twelve
// request kinds, the column tables of its ten grid windows and the addresses of its web pages.
#include "ColumnGrid.h"

#include <QDate>
#include <QString>
#include <optional>

// Request kinds (the request ID) and what each fills.
enum TKessaKind : int {
    kkEvents = 0,       // 大事早知
    kkCalendar = 1,     // 财经日历
    kkHolders = 2,      // 股东增减, upper grid
    kkDaily = 3,        // 第三只眼（日数据）
    kkWeekly = 4,       // 第三只眼（周数据）
    kkMonthly = 5,      // 第三只眼（月数据）
    kkBlockTrades = 6,  // 大宗交易
    kkInsiders = 7,     // 高管买卖
    kkPolicy = 8,       // 货币政策: an article of the article plug-in
    kkFundReports = 9,  // Ilvo综合
    kkHShares = 10,     // H股增减
    kkLockUps = 11,     // 股东增减, lower grid
};
constexpr int C_KESSA_KINDS = 12;

// The argument of a request: none (the default list), a stock code or a day.
struct TKessaArg {
    enum TWhat : uint8_t { Plain, ByCode, ByDate } What = Plain;
    QString Code;    // as the user typed it
    double Day = 0;  // date-time value (days since 1899-12-30)
};

// The request text of AKind for user level AUserLv. Nothing when the argument cannot be sent: a
// code that is not six digits, a day that is no date, a kind out of range. A kind without the
// asked variant sends its default list.
std::optional<QString> KessaRequest(int AKind, int AUserLv, const TKessaArg& AArg);

// The grid windows. Each has its own window variable; kinds name the replies that fill its grids.
enum TKessaPanel : uint8_t {
    kpNone,        // list window: no query panel
    kpDateOrCode,  // date or code query
    kpCodeOnly,    // code query only (both grids asked)
};
// When the key wizard goes to the window: see TfmKessaGrid::HandleKeyWizzard.
enum TKessaWizard : uint8_t {
    kwCodeChecked,   // 1 when the code query is chosen, 2 while the date edit has the focus, else 0
    kwCodeFocused,   // 1 while the code edit has the focus, 2 while the date edit has it, else 0
    kwNever,         // 2 while either edit has the focus, else 0
    kwCodeEditOnly,  // 1 while the code edit has the focus, else 0
    kwNone,          // list windows: the key wizard goes to the search bar (0)
};

struct TKessaGridKind {
    const char* FormName;  // the window's name (its saved layouts are kept under it)
    const char* Caption;   // UTF-8
    int Width, Height;     // client area
    int Kinds[2];          // the kind of each grid; -1: no second grid
    TGridColumns Columns[2];
    TKessaPanel Panel;
    TKessaWizard Wizard;
    bool DateFocusOnPick;  // clicking "按日期查询" focuses the date edit
    bool CentredHeaders;
};

enum TKessaGridWindow : int {
    kgEvents,       // TfmKessaDSZZ
    kgBlockTrades,  // TfmKessaDZJY
    kgHolders,      // TfmKessaGDZJ
    kgInsiders,     // TfmKessaGGMM
    kgHShares,      // TfmKessaHGZJ
    kgDaily,        // TfmKessaDSZY
    kgFundReports,  // TfmKessaIlvoZH
    kgCalendar,     // TfmKessaCJRL
    kgWeekly,       // TfmKessaDSZY_Week
    kgMonthly,      // TfmKessaDSZY_Month
};
constexpr int C_KESSA_GRIDS = 10;
extern const TKessaGridKind C_KessaGrids[C_KESSA_GRIDS];

// The web windows.
enum TKessaWebWindow : int {
    kwbFocus,
    kwbLockUps,
    kwbProfits,
    kwbFinance,
    kwbIlvo,
    kwbReports,
    kwbMovers,
    kwbFutures,
    kwbEmpty1,
    kwbEmpty2
};
struct TKessaWebKind {
    const char* FormName;
    const char* Caption;  // UTF-8
    const char* Path;     // on the information site; nullptr: an empty window
    bool Token;           // the daily token goes at the end
    bool NoKeyWizard;     // the key wizard does not open over it
};
constexpr int C_KESSA_WEBS = 10;
extern const TKessaWebKind C_KessaWebs[C_KESSA_WEBS];

// The menu entries, in menu order.
struct TKessaEntry {
    const char* Capton;  // UTF-8
    enum TWhat : uint8_t { Web, Grid, Article } What;
    int Window;    // TKessaWebWindow or TKessaGridWindow; -1 for the article
    int Kinds[2];  // asked after the window opens (-1: none)
};
constexpr int C_KESSA_ENTRIES = 20;
extern const TKessaEntry C_KessaEntries[C_KESSA_ENTRIES];

// The address of a web window's page for the day ADay; the site is APage's base (a test's own, or
// the setting). Empty for an empty window.
QString KessaPageUrl(const TKessaWebKind& AKind, const QDate& ADay);
// The fund-monitoring report of a row: AUserLv and the row's AID on the day ADay.
QString KessaReportUrl(int AUserLv, int AID, const QDate& ADay);
