/*
 * Defines the news columns as data: their commands and request texts, the reply column behind each
 * field, and the cells of each window. Builders in the unnamed namespace help put the windows
 * together, and NewsColumns lists the finished descriptors. The parts are tied by text and number:
 * a cell finds its field by exact name, an item command its window by position in Items, and the
 * window code itself looks up fields such as ID, TableID, Tag and UserGroup by name. Shared
 * vectors must stay above the descriptors that copy them, since one source file's objects are
 * initialized in order.
 */
#include "NewsColumnMembers.h"

#include "ArticleCommands.h"

namespace {

// GetSupport answers from this list alone; the list and item windows these columns have are docked
// by PanelReply without asking it.
const std::vector<TPluginsSupportType> kPaneAndTimer = {pstGrid, pstThreadExec};

// The headline pane of the index and futures columns: three lines, highlighted by user group.
const std::vector<TNewsField> kHeadlineFields = {
    {"ID", nftInt, 0},    {"UserGroup", nftInt, 1}, {"Tag2", nftInt, 2},  {"Flag", nftBool, 3},
    {"Tit1", nftText, 4}, {"Tit2", nftText, 5},     {"Tit3", nftText, 6},
};
// nstHighlight takes its style from the record's UserGroup and Flag, so a pane using these cells
// must have fields of exactly those names. With UserGroup 1 and Flag true the lines take sttBad;
// with UserGroup 2 they take sttNormal.
const std::vector<TNewsCell> kHighlightedHeadlines = {
    {.Caption = nullptr, .Field = "Tit1", .Style = nstHighlight},
    {.Caption = nullptr, .Field = "Tit2", .Style = nstHighlight},
    {.Caption = nullptr, .Field = "Tit3", .Style = nstHighlight},
};
// The plain grey headline pane of the commentary columns.
const std::vector<TNewsField> kPlainHeadlineFields = {
    {"ID", nftInt, 0}, {"Ug", nftInt, 1}, {"Tit1", nftText, 2}, {"Tit2", nftText, 3}, {"Tit3", nftText, 4},
};
// The cells carry no style of their own, so the look is the pane's ContentStyle, or the grid's own
// where that is null. They fit a field list that has Tit1, Tit2 and Tit3.
std::vector<TNewsCell> plainHeadlines() {
    return {
        {.Caption = nullptr, .Field = "Tit1"},
        {.Caption = nullptr, .Field = "Tit2"},
        {.Caption = nullptr, .Field = "Tit3"},
    };
}
constexpr const char* kGreySong = "灰Song";

// No cell shows ID, but it must be kept: a double-click on the list reads it to ask for the item.
const std::vector<TNewsField> kIndexListFields = {
    {"ID", nftInt, 0}, {"Tag1", nftInt, 1}, {"Dt", nftDate, 2}, {"Tag3", nftInt, 3}, {"Tit1", nftText, 4},
};
// C_NewsPomret gives the widths 76 and 394, together 470, while C_NewsOmbrel gives 0 for both and
// lets the columns share the space.
std::vector<TNewsCell> indexListCells(int ADateWidth, int ATitleWidth) {
    return {
        {.Caption = nullptr,
         .Field = "Dt",
         .Show = nsListDate,
         .Style = nstTable,
         .StyleTag = stDefNum,
         .Width = ADateWidth},
        {.Caption = nullptr, .Field = "Tit1", .Style = nstTable, .StyleTag = stDefText, .Width = ATitleWidth},
    };
}

// The date and title list of the commentary columns, with styles by name (Haskel: by table).
std::vector<TNewsCell> namedListCells(const char* ADateField, const char* ATitleField,
                                      const char* ADateCaption = nullptr, const char* ATitleCaption = nullptr,
                                      int ADateWidth = 0, int ATitleWidth = 0) {
    // The descriptors keep the pointers passed in, not copies, so field names and captions must be
    // string literals or live as long. The styles are found by name, which suits a window built
    // without the style table.
    return {
        {.Caption = ADateCaption,
         .Field = ADateField,
         .Show = nsListDate,
         .Style = nstNamed,
         .StyleName = "Table日期",
         .Width = ADateWidth},
        {.Caption = ATitleCaption,
         .Field = ATitleField,
         .Style = nstNamed,
         .StyleName = "Table默认",
         .Width = ATitleWidth},
    };
}

// The index item card (Pomret; Selmar's index item) over fields read from the given columns.
std::vector<TNewsCell> indexItemCells(bool ADateStyled) {
    // SameLine joins a cell to the one before it, so the six cells form four rows: title, source
    // with date, key information, and the two Plate fields together. The cell order therefore
    // matters. With ADateStyled false the style is nstNone and StyleTag is ignored.
    return {
        {.Caption = "主题", .Field = "Title"},
        {.Caption = "来源", .Field = "Src"},
        {.Caption = "日期",
         .Field = "Dt",
         .Show = nsListDate,
         .Style = ADateStyled ? nstTable : nstNone,
         .StyleTag = stDefNum,
         .SameLine = true},
        {.Caption = "重点信息", .Field = "Info1", .MemoLines = 2},
        {.Caption = "领涨", .Field = "Plate1"},
        {.Caption = "领跌", .Field = "Plate2", .SameLine = true},
    };
}
// The first four fields sit at fixed reply columns 0 to 3; the arguments place the other four, and
// -1 leaves a field empty. Both Plate columns come before Info2 in the arguments: itemFields(5, 6,
// 4, 7) reads Info2 from column 4, Plate1 from 5, Plate2 from 6 and Info3 from 7.
std::vector<TNewsField> itemFields(int APlate1, int APlate2, int AInfo2, int AInfo3) {
    return {
        {"Title", nftText, 0},        {"Src", nftText, 1},        {"Dt", nftDate, 2},
        {"Info1", nftText, 3},        {"Info2", nftText, AInfo2}, {"Plate1", nftText, APlate1},
        {"Plate2", nftText, APlate2}, {"Info3", nftText, AInfo3},
    };
}

// By default a double-click runs C_PANEL_CMD_TABLE, which needs no row. Members not named in the
// initializer keep the defaults of TNewsWindow.
TNewsWindow pane(const char* AName, std::vector<TNewsField> AFields, std::vector<TNewsCell> ACells,
                 bool AStyleTable, const char* AContentStyle, TNewsAction AAction = naCommand,
                 int AActionCmd = C_PANEL_CMD_TABLE) {
    return TNewsWindow{.Kind = nwPane,
                       .Name = AName,
                       .Caption = nullptr,
                       .StyleTable = AStyleTable,
                       .Fields = std::move(AFields),
                       .Cells = std::move(ACells),
                       .DblClick = AAction,
                       .ActionCmd = AActionCmd,
                       .ContentStyle = AContentStyle};
}

// The default action naItem sends the row's ID, so AFields needs an ID field; AActionCmd counts
// only for naCommand and naArticle. The header stays hidden and sorting off, and a list that wants
// them is written out as a TNewsWindow, as in C_NewsTavin.
TNewsWindow list(const char* AName, const char* ACaption, bool AStyleTable, std::vector<TNewsField> AFields,
                 std::vector<TNewsCell> ACells, TNewsAction AAction = naItem, int AActionCmd = 0) {
    return TNewsWindow{.Kind = nwList,
                       .Name = AName,
                       .Caption = ACaption,
                       .StyleTable = AStyleTable,
                       .Fields = std::move(AFields),
                       .Cells = std::move(ACells),
                       .DblClick = AAction,
                       .ActionCmd = AActionCmd};
}

// DblClick stays naNone, so RunAction returns at once for a double-click here; an nsButton cell
// still acts, through the event filter of TfmNewsDetail.
TNewsWindow item(const char* AName, const char* ACaption, bool AStyleTable, std::vector<TNewsField> AFields,
                 std::vector<TNewsCell> ACells) {
    return TNewsWindow{.Kind = nwItem,
                       .Name = AName,
                       .Caption = ACaption,
                       .StyleTable = AStyleTable,
                       .Fields = std::move(AFields),
                       .Cells = std::move(ACells)};
}

// The stock item windows line their values up behind a narrow caption column of fixed width.
TNewsWindow stockItem(const char* AName, const char* ACaption, std::vector<TNewsField> AFields,
                      std::vector<TNewsCell> ACells) {
    // item leaves CaptionWidth at 0, so the fixed width is set afterwards. The style table is
    // always on here, which lets the cells use nstTable.
    TNewsWindow window = item(AName, ACaption, true, std::move(AFields), std::move(ACells));
    window.CaptionWidth = 34;
    return window;
}

}  // namespace

// The first number in a request text belongs to the procedure and is not the command number:
// command 1 asks with 2, and command 2 with 1. For the pane and the list the cache key is the same
// text with the cache level in it, so a user of level 3 asks with "0,3" but shares the key with
// other levels.
const TNewsColumn C_NewsPomret{
    .Library = "Pomret",
    .ClassName = "TPluginPomret",
    .PluginName = "重要指数",
    .Supports = kPaneAndTimer,
    .RefreshCmd = 0,
    .Commands = {{0, "sp_JMW_重要指数 0,%d", "sp_JMW_重要指数 0,%d", false, ntPane},
                 {1, "sp_JMW_重要指数 2,%d", "sp_JMW_重要指数 2,%d", false, ntList},
                 {2, "sp_JMW_重要指数 1,%d,%d", nullptr, true, ntItem, 0}},
    .Pane = pane("fmPomretGrid", kHeadlineFields, kHighlightedHeadlines, true, nullptr),
    .List = list("fmPomretTable", "重要指数", true, kIndexListFields, indexListCells(76, 394)),
    .Items = {stockItem("fmPomretDetail", "详细内容", itemFields(4, 5, -1, -1), indexItemCells(true))},
    .StylesPane = true,
    .StylesList = true,
    .StylesItems = true,
};

// The item reply has Info2 at column 4, which puts the two Plate fields at 5 and 6, one further
// than in C_NewsPomret. Plate1, Plate2 and Info2 are read but no cell shows them.
const TNewsColumn C_NewsOmbrel{
    .Library = "Ombrel",
    .ClassName = "TPluginOmbrel",
    .PluginName = nullptr,
    .Supports = kPaneAndTimer,
    .RefreshCmd = 0,
    .Commands = {{0, "sp_JMW_重要期货 0,%d", "sp_JMW_重要期货 0,%d", false, ntPane},
                 {1, "sp_JMW_重要期货 2,%d", "sp_JMW_重要期货 2,%d", false, ntList},
                 {2, "sp_JMW_重要期货 1,%d,%d", nullptr, true, ntItem, 0}},
    .Pane = pane("fmOmbrelGrid", kHeadlineFields, kHighlightedHeadlines, true, nullptr),
    .List = list("fmOmbrelTable", "重要期货", true, kIndexListFields, indexListCells(0, 0)),
    .Items = {stockItem("fmOmbrelDetail", "详细信息", itemFields(5, 6, 4, 7),
                        {
                            {.Caption = "主题", .Field = "Title"},
                            {.Caption = "来源", .Field = "Src"},
                            {.Caption = "日期", .Field = "Dt", .Show = nsListDate, .SameLine = true},
                            {.Caption = "重点信息", .Field = "Info1", .MemoLines = 2},
                            {.Caption = "个股聚焦", .Field = "Info3", .MemoLines = 2},
                        })},
    .StylesPane = true,
    .StylesList = true,
    .StylesItems = true,
};

// TableID tells which item request fits a list row. A row with TableID 2 and ID 57 leads to
// command 2, the item request of C_NewsPomret, and Items[0]; any other TableID leads to command 3,
// the item request of C_NewsOmbrel, and Items[1]. The order of Items must match the last number of
// those commands. The pane has its own field list because TableID takes reply column 4 and the
// titles follow at 5 to 7, where kHeadlineFields has them at 4 to 6.
const TNewsColumn C_NewsSelmar{
    .Library = "Selmar",
    .ClassName = "TPluginSelmar",
    .PluginName = "重要指数期货",
    .Supports = kPaneAndTimer,
    .RefreshCmd = 0,
    .Commands = {{0, "sp_JMW_重要指数期货 0,%d", "sp_JMW_重要指数期货 0,%d", false, ntPane},
                 {1, "sp_JMW_重要指数期货 1,%d", "sp_JMW_重要指数期货 1,%d", false, ntList},
                 {2, "sp_JMW_重要指数 1,%d,%d", nullptr, true, ntItem, 0},
                 {3, "sp_JMW_重要期货 1,%d,%d", nullptr, true, ntItem, 1}},
    .Pane = pane("fmSelmarGrid",
                 {{"ID", nftInt, 0},
                  {"UserGroup", nftInt, 1},
                  {"Tag2", nftInt, 2},
                  {"Flag", nftBool, 3},
                  {"Tit1", nftText, 5},
                  {"Tit2", nftText, 6},
                  {"Tit3", nftText, 7},
                  {"TableID", nftInt, 4}},
                 kHighlightedHeadlines, true, kGreySong),
    .List = list(
        "fmSelmarTable", "外盘透视", true,
        {{"ID", nftInt, 0},
         {"UserGroup", nftInt, 1},
         {"Dt", nftDate, 2},
         {"Flat", nftInt, 3},
         {"Title", nftText, 4},
         {"TableID", nftInt, 5}},
        {
            {.Caption = nullptr,
             .Field = "Dt",
             .Show = nsListDate,
             .Style = nstTable,
             .StyleTag = stDefNum,
             .Width = 76},
            {.Caption = nullptr, .Field = "Title", .Style = nstTable, .StyleTag = stDefText, .Width = 394},
        },
        naItemByTableID),
    .Items = {stockItem("fmSelmarDetail", "详细内容", itemFields(5, 6, -1, -1), indexItemCells(true)),
              stockItem("fmSelmarDetail2", "详细内容", itemFields(5, 6, -1, 7),
                        {
                            {.Caption = "主题", .Field = "Title", .Style = nstTable, .StyleTag = stDefNum},
                            {.Caption = "来源", .Field = "Src", .Style = nstTable, .StyleTag = stDefNum},
                            {.Caption = "日期",
                             .Field = "Dt",
                             .Show = nsListDate,
                             .Style = nstTable,
                             .StyleTag = stDefNum,
                             .SameLine = true},
                            {.Caption = "重点信息",
                             .Field = "Info1",
                             .Style = nstTable,
                             .StyleTag = stDefNum,
                             .MemoLines = 2},
                            {.Caption = "个股聚焦",
                             .Field = "Info3",
                             .Style = nstTable,
                             .StyleTag = stDefNum,
                             .MemoLines = 2},
                        })},
    .StylesPane = false,
    .StylesList = true,
    .StylesItems = true,
};

// No command has a cache key, so CacheSQL stays empty for all three. The item reply carries
// Summary at column 1 and the date at 2, yet the card shows the date first: cell order is free of
// field order. The item's date always has both day and time, 5 March 09:07 as "03-05 09:07", while
// the list shows one or the other.
const TNewsColumn C_NewsHaskel{
    .Library = "Haskel",
    .ClassName = "TPluginHaskel",
    .PluginName = nullptr,
    .Supports = kPaneAndTimer,
    .RefreshCmd = 0,
    .Commands = {{0, "sp_JMW_关键趋势 2,%d", nullptr, false, ntPane},
                 {1, "sp_JMW_关键趋势 0,%d", nullptr, false, ntList},
                 {2, "sp_JMW_关键趋势 4,%d, %d", nullptr, true, ntItem, 0}},
    .Pane = pane("fmHaskelGrid", kPlainHeadlineFields, plainHeadlines(), false, kGreySong),
    .List = list(
        "fmHaskelTable", "关键趋势", true, {{"ID", nftInt, 0}, {"Dt", nftDate, 1}, {"Tit1", nftText, 2}},
        {
            {.Caption = nullptr, .Field = "Dt", .Show = nsListDate, .Style = nstTable, .StyleTag = stDate},
            {.Caption = nullptr, .Field = "Tit1", .Style = nstTable, .StyleTag = stDefText},
        }),
    .Items = {item("fmHaskelDetail", "详细内容", true,
                   {{"Tit1", nftText, 0}, {"Summary", nftText, 1}, {"Dt", nftDate, 2}},
                   {
                       {.Caption = nullptr, .Field = "Tit1", .Style = nstTable, .StyleTag = stDefText},
                       {.Caption = "时间",
                        .Field = "Dt",
                        .Show = nsPattern,
                        .Format = "MM-DD HH:NN",
                        .Style = nstTable,
                        .StyleTag = stDate},
                       {.Caption = nullptr,
                        .Field = "Summary",
                        .Style = nstTable,
                        .StyleTag = stDefText,
                        .MemoLines = 4},
                   })},
    .StylesPane = false,
    .StylesList = true,
    .StylesItems = true,
};

// Two cells read the one field Dt with different patterns: 5 March 2024 14:07 gives "24-03-05" and
// "14:07". This works because grid tags count cells, not fields. The windows are built without the
// style table, so their cells name a style or have none.
const TNewsColumn C_NewsLurin{
    .Library = "Lurin",
    .ClassName = "TPluginLurin",
    .PluginName = nullptr,
    .Supports = kPaneAndTimer,
    .RefreshCmd = 0,
    .Commands = {{0, "sp_JMW_Ilvo点津 0,%d", "sp_JMW_Ilvo点津 0,%d", false, ntPane},
                 {1, "sp_JMW_Ilvo点津 1,%d", "sp_JMW_Ilvo点津 1,%d", false, ntList},
                 {2, "sp_JMW_Ilvo点津 2,%d,%d", nullptr, true, ntItem, 0}},
    .Pane = pane("fmLurinGrid", kPlainHeadlineFields, plainHeadlines(), false, kGreySong),
    .List = list("fmLurinTable", "Ilvo资金", false,
                 {{"ID", nftInt, 0}, {"Dt", nftDate, 1}, {"Tit1", nftText, 2}}, namedListCells("Dt", "Tit1")),
    .Items = {item(
        "fmLurinDetail", "详细内容", false,
        {{"Tit1", nftText, 0}, {"Dt", nftDate, 1}, {"Content", nftText, 2}},
        {
            {.Caption = "主题", .Field = "Tit1"},
            {.Caption = "日期", .Field = "Dt", .Show = nsPattern, .Format = "YY-MM-DD"},
            {.Caption = "时间", .Field = "Dt", .Show = nsPattern, .Format = "HH:nn", .SameLine = true},
            {.Caption = "内容", .Field = "Content", .MemoLines = 4},
        })},
    .StylesPane = false,
    .StylesList = true,
    .StylesItems = true,
};

// ID is read from the item reply too, at column 0, since the 查看 button opens the article of that
// ID; without the field RunAction would send 0. LookTrend is shown as a word, 1 as 看空, and a value
// such as 5 as the number.
const TNewsColumn C_NewsCravo{
    .Library = "Cravo",
    .ClassName = "TPluginCravo",
    .PluginName = nullptr,
    .Supports = {pstGrid, pstTable, pstDetail, pstThreadExec},
    .RefreshCmd = 0,
    .Commands = {{0, "sp_JMW_三顾茅庐 0,%d", nullptr, false, ntPane},
                 {1, "sp_JMW_三顾茅庐 1,%d", nullptr, false, ntList},
                 {2, "sp_JMW_三顾茅庐 2,%d,%d", nullptr, true, ntItem, 0}},
    .Pane = pane("fmCravoGrid", kPlainHeadlineFields, plainHeadlines(), false, kGreySong),
    .List = list("fmCravoTable", "大鳄论势", false,
                 {{"ID", nftInt, 0}, {"Dt", nftDate, 1}, {"Title", nftText, 2}},
                 namedListCells("Dt", "Title", "日期", "标题", 70, 400)),
    .Items = {item("fmCravoDetail", "详细内容", false,
                   {{"ID", nftInt, 0},
                    {"Title", nftText, 1},
                    {"Dt", nftDate, 2},
                    {"Source", nftText, 3},
                    {"Author", nftText, 4},
                    {"LookTrend", nftInt, 5},
                    {"Summary", nftText, 6}},
                   {
                       {.Caption = "主题", .Field = "Title"},
                       {.Caption = "日期", .Field = "Dt", .Show = nsListDate},
                       {.Caption = "作者", .Field = "Author", .SameLine = true},
                       {.Caption = "来源", .Field = "Source"},
                       {.Caption = "多空", .Field = "LookTrend", .Show = nsTrend, .SameLine = true},
                       {.Caption = "点评", .Field = "Summary", .MemoLines = 3},
                       {.Caption = "详文", .Field = "ID", .Show = nsButton, .Format = "查看"},
                   })},
    .StylesPane = false,
    .StylesList = true,
    .StylesItems = true,
};

// Command 2 returns a page, not rows, so Items is empty and the plug-in class has to override
// ShowPage to show it. A double-click in the list doesn't use that command; it opens the article
// through C_CMD_ARTICLE. The pane and list requests have a space after the comma and their cache
// keys have none, so a change to one text doesn't carry over to the other.
const TNewsColumn C_NewsSabrel{
    .Library = "Sabrel",
    .ClassName = "TPluginSabrel",
    .PluginName = nullptr,
    .Supports = {pstGrid, pstTable, pstThreadExec},
    .RefreshCmd = 0,
    .Commands = {{0, "sp_JMW_机构晨会 0, %d", "sp_JMW_机构晨会 0,%d", false, ntPane},
                 {1, "sp_JMW_机构晨会 1, %d", "sp_JMW_机构晨会 1,%d", false, ntList},
                 {2, "sp_JMW_机构晨会 2, %d,%d", nullptr, true, ntWebPage}},
    .Pane = pane("fmSabrelGrid", kPlainHeadlineFields, plainHeadlines(), false, kGreySong),
    .List = list("fmSabrelTable", "机密内参", false,
                 {{"ID", nftInt, 0}, {"AppendDate", nftDate, 1}, {"Title", nftText, 2}},
                 namedListCells("AppendDate", "Title"), naArticle, C_CMD_ARTICLE),
    .Items = {},
    .StylesPane = false,
    .StylesList = true,
    .StylesItems = false,
};

namespace {

// The pane and the list of C_NewsTavin share this order, so both replies must have the same
// columns. CellStyle finds Tag and RiseRange by these names, so renaming them here would drop the
// styling that depends on them.
const std::vector<TNewsField> kAnnouncementFields = {
    {"ID", nftInt, 0},          {"StockCode", nftText, 1}, {"StockName", nftText, 2},  {"Tit1", nftText, 3},
    {"RiseRange", nftFloat, 4}, {"Tag", nftInt, 5},        {"LastPrice", nftFloat, 6},
};

}  // namespace

// In the list a LastPrice of 0 empties both the price and the rise, while sorting still uses the
// stored numbers. The three set widths add up to 70 + 56 + 56 = 182. The item reply has another
// order, LastPrice at 2 and RiseRange at 3 against 6 and 4 in the list, so it has its own fields.
// They include no Tag, and nstRiseFall takes the cell's StyleKind instead.
const TNewsColumn C_NewsTavin{
    .Library = "Tavin",
    .ClassName = "TPluginTavin",
    .PluginName = nullptr,
    .Supports = kPaneAndTimer,
    .RefreshCmd = 0,
    .Commands = {{0, "sp_JMW_公告速递 13,%d", "sp_JMW_公告速递 13,%d", false, ntPane},
                 {1, "sp_JMW_公告速递 0,%d", "sp_JMW_公告速递 0,%d", false, ntList},
                 {2, "sp_JMW_公告速递 1,%d,%d", nullptr, true, ntItem, 0}},
    .Pane = pane("fmTavinGrid", kAnnouncementFields,
                 {
                     {.Caption = nullptr, .Field = "StockName", .Style = nstTagKind, .StyleTag = stDefText},
                     {.Caption = nullptr, .Field = "Tit1", .Style = nstTagKind, .StyleTag = stDefText},
                     {.Caption = nullptr,
                      .Field = "RiseRange",
                      .Show = nsNumber,
                      .Format = "0.00%",
                      .Style = nstTagKind,
                      .StyleTag = stDefText},
                 },
                 true, kGreySong),
    // The list's columns fill the width: the name and the numbers take what they need, the
    // announcement the rest.
    .List =
        TNewsWindow{
            .Kind = nwList,
            .Name = "fmTavinTable",
            .Caption = "公告速递",
            .StyleTable = true,
            .Fields = kAnnouncementFields,
            .Cells =
                {
                    {.Caption = "名称",
                     .Field = "StockName",
                     .Style = nstTagKind,
                     .StyleTag = stName,
                     .Width = 70},
                    {.Caption = "现价",
                     .Field = "LastPrice",
                     .Show = nsNumber,
                     .Format = "0.00",
                     .EmptyWhenZero = "LastPrice",
                     .Style = nstRiseFallTagKind,
                     .Width = 56},
                    {.Caption = "涨幅",
                     .Field = "RiseRange",
                     .Show = nsNumber,
                     .Format = "0.00",
                     .EmptyWhenZero = "LastPrice",
                     .Style = nstRiseFallTagKind,
                     .Width = 56},
                    {.Caption = "公告", .Field = "Tit1", .Style = nstTagKind, .StyleTag = stDefText},
                },
            .DblClick = naItem,
            .ShowHeader = true,
            .Sortable = true,
            .LayoutVersion = "1.1",
        },
    .Items = {stockItem("fmTavinDetail", "详细内容",
                        {{"StockCode", nftText, 0},
                         {"StockName", nftText, 1},
                         {"LastPrice", nftFloat, 2},
                         {"RiseRange", nftFloat, 3},
                         {"Tit1", nftText, 4},
                         {"Tit2", nftText, 5},
                         {"Tit3", nftText, 6},
                         {"ID", nftInt, 7},
                         {"OrID", nftInt, 8}},
                        {
                            {.Caption = "代码", .Field = "StockCode", .Style = nstTable, .StyleTag = stCode},
                            {.Caption = "名称",
                             .Field = "StockName",
                             .Style = nstTable,
                             .StyleTag = stName,
                             .SameLine = true},
                            {.Caption = "最新",
                             .Field = "LastPrice",
                             .Show = nsNumber,
                             .Format = "0.00",
                             .Style = nstRiseFall},
                            {.Caption = "涨幅",
                             .Field = "RiseRange",
                             .Show = nsNumber,
                             .Format = "0.00%",
                             .Style = nstRiseFall,
                             .SameLine = true},
                            {.Caption = "重大利好",
                             .Field = "Tit2",
                             .Style = nstTable,
                             .StyleTag = stDefText,
                             .MemoLines = 2},
                            {.Caption = "投资机会",
                             .Field = "Tit3",
                             .Style = nstTable,
                             .StyleTag = stDefText,
                             .MemoLines = 2},
                        })},
    .StylesPane = false,
    .StylesList = true,
    .StylesItems = true,
};

// A pane alone. Its one command is number 3, so RefreshCmd must be 3 as well; with 0 the refresh
// would name a command the column lacks and PanelRequest would refuse it. A double-click sends the
// row's ID straight to the article command C_CMD_ARTICLE_SKIN, as there is no list to open.
const TNewsColumn C_NewsZHJJ{
    .Library = "Tavin",
    .ClassName = "TPluginZHJJ",
    .PluginName = nullptr,
    .Supports = kPaneAndTimer,
    .RefreshCmd = 3,
    .Commands = {{3, "sp_JMW_公告速递 14,%d", "sp_JMW_公告速递 14,%d", false, ntPane}},
    .Pane = pane("fmTavin_GGJJ",
                 {{"ID", nftInt, 0}, {"Tit1", nftText, 1}, {"Tit2", nftText, 2}, {"Tit3", nftText, 3}},
                 plainHeadlines(), true, nullptr, naArticle, C_CMD_ARTICLE_SKIN),
    .List = std::nullopt,
    .Items = {},
    .StylesPane = false,
    .StylesList = false,
    .StylesItems = false,
};

// A new descriptor must be entered here to be found by callers that go through this list.
const std::vector<const TNewsColumn*>& NewsColumns() {
    // Built on the first call and kept. Only addresses are stored, so callers see the very
    // descriptors defined above and not copies.
    static const std::vector<const TNewsColumn*> all = {&C_NewsPomret, &C_NewsOmbrel, &C_NewsSelmar,
                                                        &C_NewsHaskel, &C_NewsLurin,  &C_NewsCravo,
                                                        &C_NewsSabrel, &C_NewsTavin,  &C_NewsZHJJ};
    return all;
}
