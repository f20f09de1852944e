#pragma once
// The parts several news columns' descriptors share: the headline panes, the index and
// commentary lists, the index item card, and the window makers with the defaults of each kind.
// Functions, not variables: a descriptor is a variable of another source file, made while the
// library loads, and takes them at that time.
#include "NewsColumn.h"

#include <vector>

// The pane and the timer: what most columns support.
std::vector<TPluginsSupportType> NewsPaneAndTimer();

// The headline pane of the index and futures columns: three lines, highlighted by user group.
std::vector<TNewsField> NewsHeadlineFields();
std::vector<TNewsCell> NewsHighlightedHeadlines();
// The plain grey headline pane of the commentary columns.
std::vector<TNewsField> NewsPlainHeadlineFields();
std::vector<TNewsCell> NewsPlainHeadlines();
inline constexpr const char* C_NEWS_GREY_SONG = "灰Song";

// The date and title list of the index and futures columns.
std::vector<TNewsField> NewsIndexListFields();
std::vector<TNewsCell> NewsIndexListCells(int ADateWidth, int ATitleWidth);
// The date and title list of the commentary columns, with styles by name.
std::vector<TNewsCell> NewsNamedListCells(const char* ADateField, const char* ATitleField,
                                          const char* ADateCaption = nullptr,
                                          const char* ATitleCaption = nullptr, int ADateWidth = 0,
                                          int ATitleWidth = 0);

// The index item card (Pomret; Selmar's index item) over fields read from the given columns.
std::vector<TNewsCell> NewsIndexItemCells(bool ADateStyled);
std::vector<TNewsField> NewsItemFields(int APlate1, int APlate2, int AInfo2, int AInfo3);

// The windows: a pane (a double-click opens the list by default), a list (a double-click opens
// the row's item by default), an item, and an item of a stock whose values line up behind a
// narrow caption column of fixed width.
TNewsWindow NewsPane(const char* AName, std::vector<TNewsField> AFields, std::vector<TNewsCell> ACells,
                     bool AStyleTable, const char* AContentStyle, TNewsAction AAction = naCommand,
                     int AActionCmd = C_PANEL_CMD_TABLE);
TNewsWindow NewsList(const char* AName, const char* ACaption, bool AStyleTable,
                     std::vector<TNewsField> AFields, std::vector<TNewsCell> ACells,
                     TNewsAction AAction = naItem, int AActionCmd = 0);
TNewsWindow NewsItem(const char* AName, const char* ACaption, bool AStyleTable,
                     std::vector<TNewsField> AFields, std::vector<TNewsCell> ACells);
TNewsWindow NewsStockItem(const char* AName, const char* ACaption, std::vector<TNewsField> AFields,
                          std::vector<TNewsCell> ACells);
