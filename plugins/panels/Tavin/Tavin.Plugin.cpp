// libTavin.so: the announcement column and the column of announcement articles.
#include "Tavin.Plugin.h"

#include "ArticleCommands.h"
#include "NewsColumnParts.h"

namespace {

// Shared by the pane and the list, so the replies to commands 0 and 1 must have the same column
// order; the number in each entry is that column. This vector has to stay above C_NewsTavin:
// objects in one source file are initialised in order of definition, and the descriptor reads it
// while being built.
const std::vector<TNewsField> kAnnouncementFields = {
    {"ID", nftInt, 0},          {"StockCode", nftText, 1}, {"StockName", nftText, 2},  {"Tit1", nftText, 3},
    {"RiseRange", nftFloat, 4}, {"Tag", nftInt, 5},        {"LastPrice", nftFloat, 6},
};

}  // namespace

// Command 0 fills the pane, 1 the list and 2 the item opened from a list row. The item's reply has
// its own order, with ID at 7 and the price at 2, against 0 and 6 in the shared fields, so the two
// field lists can't be exchanged. In the list both price and rise name LastPrice in EmptyWhenZero:
// a stock with price 0 shows two blanks, while one at 12.30 with no rise still shows 0.00. Cells
// find values by field name, so renaming a field means renaming it in the cells too.
const TNewsColumn C_NewsTavin{
    .Library = "Tavin",
    .ClassName = "TPluginTavin",
    .PluginName = nullptr,
    .Supports = NewsPaneAndTimer(),
    .RefreshCmd = 0,
    .Commands = {{0, "sp_JMW_公告速递 13,%d", "sp_JMW_公告速递 13,%d", false, ntPane},
                 {1, "sp_JMW_公告速递 0,%d", "sp_JMW_公告速递 0,%d", false, ntList},
                 {2, "sp_JMW_公告速递 1,%d,%d", nullptr, true, ntItem, 0}},
    .Pane =
        NewsPane("fmTavinGrid", kAnnouncementFields,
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
                 true, C_NEWS_GREY_SONG),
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
    .Items = {NewsStockItem(
        "fmTavinDetail", "详细内容",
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

// A column with a pane and nothing else: there is no list and no item, and its cards lead straight
// to the article through C_CMD_ARTICLE_SKIN. Its single command is numbered 3, apart from the 0 to
// 2 of the other column in this library, and RefreshCmd must carry the same number for the refresh
// to find it. Tit2 and Tit3 are declared as fields alongside the headline's Tit1.
const TNewsColumn C_NewsZHJJ{
    .Library = "Tavin",
    .ClassName = "TPluginZHJJ",
    .PluginName = nullptr,
    .Supports = NewsPaneAndTimer(),
    .RefreshCmd = 3,
    .Commands = {{3, "sp_JMW_公告速递 14,%d", "sp_JMW_公告速递 14,%d", false, ntPane}},
    .Pane = NewsPane("fmTavin_GGJJ",
                     {{"ID", nftInt, 0}, {"Tit1", nftText, 1}, {"Tit2", nftText, 2}, {"Tit3", nftText, 3}},
                     NewsPlainHeadlines(), true, nullptr, naArticle, C_CMD_ARTICLE_SKIN),
    .List = std::nullopt,
    .Items = {},
    .StylesPane = false,
    .StylesList = false,
    .StylesItems = false,
};

// One library registers two plug-ins here, each class tied to its own descriptor. The class names
// repeat the ClassName strings above, so the two must be changed together.
NEWS_COLUMN_PLUGIN(TPluginTavin, C_NewsTavin)
NEWS_COLUMN_PLUGIN(TPluginZHJJ, C_NewsZHJJ)
