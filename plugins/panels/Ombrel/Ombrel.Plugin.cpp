// libOmbrel.so: the news column of its descriptor.
#include "Ombrel.Plugin.h"

#include "NewsColumnParts.h"

// The header's extern declaration gives this const object external linkage, so the include must
// stay. Command numbers and the procedure's first argument differ: command 1, the list, sends 2,
// and command 2, the item, sends 1. RefreshCmd has to name the pane's command, 0. The item cells
// pick their values by field name, so a name changed here must also exist among the item's fields.
const TNewsColumn C_NewsOmbrel{
    .Library = "Ombrel",
    .ClassName = "TPluginOmbrel",
    .PluginName = nullptr,
    .Supports = NewsPaneAndTimer(),
    .RefreshCmd = 0,
    .Commands = {{0, "sp_JMW_重要期货 0,%d", "sp_JMW_重要期货 0,%d", false, ntPane},
                 {1, "sp_JMW_重要期货 2,%d", "sp_JMW_重要期货 2,%d", false, ntList},
                 {2, "sp_JMW_重要期货 1,%d,%d", nullptr, true, ntItem, 0}},
    .Pane = NewsPane("fmOmbrelGrid", NewsHeadlineFields(), NewsHighlightedHeadlines(), true, nullptr),
    .List = NewsList("fmOmbrelTable", "重要期货", true, NewsIndexListFields(), NewsIndexListCells(0, 0)),
    .Items = {NewsStockItem("fmOmbrelDetail", "详细信息", NewsItemFields(5, 6, 4, 7),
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

NEWS_COLUMN_PLUGIN(TPluginOmbrel, C_NewsOmbrel)
