// libLurin.so: the news column of its descriptor.
#include "Lurin.Plugin.h"

#include "NewsColumnParts.h"

// The item window shows Dt twice: the date in one cell and, through SameLine, the time beside it.
// Minutes are written nn because MM means the month. The field numbers follow this item's own
// reply, title, date, content, so they cannot be copied from another column's descriptor. The
// names given to NewsNamedListCells must occur in the list's fields above it.
const TNewsColumn C_NewsLurin{
    .Library = "Lurin",
    .ClassName = "TPluginLurin",
    .PluginName = nullptr,
    .Supports = NewsPaneAndTimer(),
    .RefreshCmd = 0,
    .Commands = {{0, "sp_JMW_Ilvo点津 0,%d", "sp_JMW_Ilvo点津 0,%d", false, ntPane},
                 {1, "sp_JMW_Ilvo点津 1,%d", "sp_JMW_Ilvo点津 1,%d", false, ntList},
                 {2, "sp_JMW_Ilvo点津 2,%d,%d", nullptr, true, ntItem, 0}},
    .Pane = NewsPane("fmLurinGrid", NewsPlainHeadlineFields(), NewsPlainHeadlines(), false, C_NEWS_GREY_SONG),
    .List = NewsList("fmLurinTable", "Ilvo资金", false,
                     {{"ID", nftInt, 0}, {"Dt", nftDate, 1}, {"Tit1", nftText, 2}},
                     NewsNamedListCells("Dt", "Tit1")),
    .Items = {NewsItem(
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

// This class name and .ClassName in the descriptor must stay the same.
NEWS_COLUMN_PLUGIN(TPluginLurin, C_NewsLurin)
