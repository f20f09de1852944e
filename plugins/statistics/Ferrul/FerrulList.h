#pragma once
// The nine news-list windows of TPluginFerrul: one column table (date and title of each item,
// asked from the server when the window opens), one member per list kind. Double-clicking an
// item opens its article through the article plug-in.
#include "ColumnGrid.h"

#include <QString>

struct TFerrulKind {
    const char* Capton;         // menu caption = window caption
    const char* FormName;       // the window's name (its saved layout is kept under it)
    int Tbl;                    // the server's article table of its items
    bool StrictDate;            // a date that does not convert ends the list
    int Width, Height;          // client area
    int DateWidth, TitleWidth;  // 0: the grid's own widths
    const char* FontFamily;
    int FontPixels;
};

constexpr int C_FERRUL_KINDS = 9;
extern const TFerrulKind C_FerrulKinds[C_FERRUL_KINDS];

// The request text of list AKind for the user level AUserLv.
QString FerrulRequest(int AKind, int AUserLv);
// The columns of a list: the article's number (not shown, table index 0), the date (two-digit
// year, month, day, hour and minute; empty without a date) and the title. With AStrictDate a row
// whose date is no date ends the list.
TGridColumns FerrulColumns(bool AStrictDate);

// The window of list AKind (grid 0), an MDI child of the main window once opened.
TColumnGridForm* NewFerrulList(int AKind);

// The open window of each kind; null while it is closed.
extern TColumnGridForm* FerrulForms[C_FERRUL_KINDS];
