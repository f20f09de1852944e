// libHaskel.so: the news column of its descriptor.
#include "Haskel.Plugin.h"

#include "NewsColumnParts.h"

const TNewsColumn C_NewsHaskel{
    .Library = "Haskel",
    .ClassName = "TPluginHaskel",
    .PluginName = nullptr,
    .Supports = NewsPaneAndTimer(),
    .RefreshCmd = 0,
    .Commands = {{0, "sp_JMW_关键趋势 2,%d", nullptr, false, ntPane},
                 {1, "sp_JMW_关键趋势 0,%d", nullptr, false, ntList},
                 {2, "sp_JMW_关键趋势 4,%d, %d", nullptr, true, ntItem, 0}},
    .Pane =
        NewsPane("fmHaskelGrid", NewsPlainHeadlineFields(), NewsPlainHeadlines(), false, C_NEWS_GREY_SONG),
    .List = NewsList(
        "fmHaskelTable", "关键趋势", true, {{"ID", nftInt, 0}, {"Dt", nftDate, 1}, {"Tit1", nftText, 2}},
        {
            {.Caption = nullptr, .Field = "Dt", .Show = nsListDate, .Style = nstTable, .StyleTag = stDate},
            {.Caption = nullptr, .Field = "Tit1", .Style = nstTable, .StyleTag = stDefText},
        }),
    .Items = {NewsItem("fmHaskelDetail", "详细内容", true,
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

// The class name given here repeats .ClassName in the descriptor, so a rename has to change both.
NEWS_COLUMN_PLUGIN(TPluginHaskel, C_NewsHaskel)
