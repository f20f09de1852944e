/*
 * Builds the pieces a news column's descriptor is put together from. Field lists give each value a
 * name, a type and the source column it is read from; cell lists pick fields by that name and say
 * how to show them; the window makers join one list of each into a TNewsWindow. The name is the
 * only link between the two lists, so a field renamed in one has to be renamed in the other. The
 * functions keep no state and return fresh values, so they can be called in any order.
 */
#include "NewsColumnParts.h"

std::vector<TPluginsSupportType> NewsPaneAndTimer() {
    return {pstGrid, pstThreadExec};
}

// ID, UserGroup, Tag2 and Flag are read with the row, but NewsHighlightedHeadlines has no cell for
// them.
std::vector<TNewsField> NewsHeadlineFields() {
    return {
        {"ID", nftInt, 0},    {"UserGroup", nftInt, 1}, {"Tag2", nftInt, 2},  {"Flag", nftBool, 3},
        {"Tit1", nftText, 4}, {"Tit2", nftText, 5},     {"Tit3", nftText, 6},
    };
}

std::vector<TNewsCell> NewsHighlightedHeadlines() {
    return {
        {.Caption = nullptr, .Field = "Tit1", .Style = nstHighlight},
        {.Caption = nullptr, .Field = "Tit2", .Style = nstHighlight},
        {.Caption = nullptr, .Field = "Tit3", .Style = nstHighlight},
    };
}

// The titles have the same names as in NewsHeadlineFields but sit in columns 2 to 4 instead of 4
// to 6, so swapping the two lists would read the wrong columns.
std::vector<TNewsField> NewsPlainHeadlineFields() {
    return {
        {"ID", nftInt, 0},    {"Ug", nftInt, 1},    {"Tit1", nftText, 2},
        {"Tit2", nftText, 3}, {"Tit3", nftText, 4},
    };
}

std::vector<TNewsCell> NewsPlainHeadlines() {
    return {
        {.Caption = nullptr, .Field = "Tit1"},
        {.Caption = nullptr, .Field = "Tit2"},
        {.Caption = nullptr, .Field = "Tit3"},
    };
}

std::vector<TNewsField> NewsIndexListFields() {
    return {
        {"ID", nftInt, 0}, {"Tag1", nftInt, 1}, {"Dt", nftDate, 2}, {"Tag3", nftInt, 3}, {"Tit1", nftText, 4},
    };
}

std::vector<TNewsCell> NewsIndexListCells(int ADateWidth, int ATitleWidth) {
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

// Unlike NewsIndexListCells, the field names come from the caller and must match those in the
// field list the window gets.
std::vector<TNewsCell> NewsNamedListCells(const char* ADateField, const char* ATitleField,
                                          const char* ADateCaption, const char* ATitleCaption, int ADateWidth,
                                          int ATitleWidth) {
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

// 日期 and 领跌 are marked SameLine and stand right after 来源 and 领涨, so keep these pairs together when
// reordering. Info2 and Info3 of NewsItemFields get no cell here.
std::vector<TNewsCell> NewsIndexItemCells(bool ADateStyled) {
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

// Title, Src, Dt and Info1 are fixed at columns 0 to 3; the rest vary. With (4, 5, 6, 7), Plate1
// reads column 4, Plate2 5, Info2 6 and Info3 7. The compiler can't catch swapped arguments, as
// they are all ints.
std::vector<TNewsField> NewsItemFields(int APlate1, int APlate2, int AInfo2, int AInfo3) {
    return {
        {"Title", nftText, 0},        {"Src", nftText, 1},        {"Dt", nftDate, 2},
        {"Info1", nftText, 3},        {"Info2", nftText, AInfo2}, {"Plate1", nftText, APlate1},
        {"Plate2", nftText, APlate2}, {"Info3", nftText, AInfo3},
    };
}

// Of the window makers, only this one sets ContentStyle, and it leaves the caption null.
TNewsWindow NewsPane(const char* AName, std::vector<TNewsField> AFields, std::vector<TNewsCell> ACells,
                     bool AStyleTable, const char* AContentStyle, TNewsAction AAction, int AActionCmd) {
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

TNewsWindow NewsList(const char* AName, const char* ACaption, bool AStyleTable,
                     std::vector<TNewsField> AFields, std::vector<TNewsCell> ACells, TNewsAction AAction,
                     int AActionCmd) {
    return TNewsWindow{.Kind = nwList,
                       .Name = AName,
                       .Caption = ACaption,
                       .StyleTable = AStyleTable,
                       .Fields = std::move(AFields),
                       .Cells = std::move(ACells),
                       .DblClick = AAction,
                       .ActionCmd = AActionCmd};
}

// Takes no action, so DblClick and ActionCmd keep the defaults of TNewsWindow.
TNewsWindow NewsItem(const char* AName, const char* ACaption, bool AStyleTable,
                     std::vector<TNewsField> AFields, std::vector<TNewsCell> ACells) {
    return TNewsWindow{.Kind = nwItem,
                       .Name = AName,
                       .Caption = ACaption,
                       .StyleTable = AStyleTable,
                       .Fields = std::move(AFields),
                       .Cells = std::move(ACells)};
}

TNewsWindow NewsStockItem(const char* AName, const char* ACaption, std::vector<TNewsField> AFields,
                          std::vector<TNewsCell> ACells) {
    TNewsWindow window = NewsItem(AName, ACaption, true, std::move(AFields), std::move(ACells));
    // Set after NewsItem has built the window, because that maker has no parameter for the caption
    // width.
    window.CaptionWidth = 34;
    return window;
}
