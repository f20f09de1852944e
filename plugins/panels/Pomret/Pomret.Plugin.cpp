// libPomret.so: the news column of its descriptor.
#include "Pomret.Plugin.h"

#include "NewsColumnParts.h"

// RefreshCmd 0 matches the pane's entry in Commands. The list and the item swap numbers on the way
// out: command 1 asks with 2, command 2 with 1. Only the item's text takes two numbers, and its
// second text is null where the others repeat the first.
const TNewsColumn C_NewsPomret{
    .Library = "Pomret",
    .ClassName = "TPluginPomret",
    .PluginName = "重要指数",
    .Supports = NewsPaneAndTimer(),
    .RefreshCmd = 0,
    .Commands = {{0, "sp_JMW_重要指数 0,%d", "sp_JMW_重要指数 0,%d", false, ntPane},
                 {1, "sp_JMW_重要指数 2,%d", "sp_JMW_重要指数 2,%d", false, ntList},
                 {2, "sp_JMW_重要指数 1,%d,%d", nullptr, true, ntItem, 0}},
    .Pane = NewsPane("fmPomretGrid", NewsHeadlineFields(), NewsHighlightedHeadlines(), true, nullptr),
    .List = NewsList("fmPomretTable", "重要指数", true, NewsIndexListFields(), NewsIndexListCells(76, 394)),
    .Items = {NewsStockItem("fmPomretDetail", "详细内容", NewsItemFields(4, 5, -1, -1),
                            NewsIndexItemCells(true))},
    .StylesPane = true,
    .StylesList = true,
    .StylesItems = true,
};

NEWS_COLUMN_PLUGIN(TPluginPomret, C_NewsPomret)
