// libCravo.so: the news column of its descriptor.
#include "Cravo.Plugin.h"

#include "NewsColumnParts.h"

// The three requests differ in their first number, which equals the command's own: 0 fills the
// pane, 1 the list, 2 one item, and only the item request takes a second number. Cells refer to
// fields by name, so a renamed field must be renamed in its cells too. The list has the date at 1
// and the title at 2, the item the other way round, so the field tables cannot be shared.
// Designated initializers must stay in the order of the struct's members.
const TNewsColumn C_NewsCravo{
    .Library = "Cravo",
    .ClassName = "TPluginCravo",
    .PluginName = nullptr,
    .Supports = {pstGrid, pstTable, pstDetail, pstThreadExec},
    .RefreshCmd = 0,
    .Commands = {{0, "sp_JMW_三顾茅庐 0,%d", nullptr, false, ntPane},
                 {1, "sp_JMW_三顾茅庐 1,%d", nullptr, false, ntList},
                 {2, "sp_JMW_三顾茅庐 2,%d,%d", nullptr, true, ntItem, 0}},
    .Pane = NewsPane("fmCravoGrid", NewsPlainHeadlineFields(), NewsPlainHeadlines(), false, C_NEWS_GREY_SONG),
    .List = NewsList("fmCravoTable", "大鳄论势", false,
                     {{"ID", nftInt, 0}, {"Dt", nftDate, 1}, {"Title", nftText, 2}},
                     NewsNamedListCells("Dt", "Title", "日期", "标题", 70, 400)),
    .Items = {NewsItem("fmCravoDetail", "详细内容", false,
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

// This class name repeats the ClassName text of the descriptor; keep the two in step.
NEWS_COLUMN_PLUGIN(TPluginCravo, C_NewsCravo)
