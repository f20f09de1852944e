#pragma once
// The expert team's table, a column table: the time and title of each of the team's latest
// articles; a double-click opens the article through the article plug-in.
#include "ColumnGrid.h"

#include <QString>

// The request text for the user level AUserLv, and the text its cached reply is kept under.
QString JaspeRequest(int AUserLv);
QString JaspeCacheText();

// The article table of the server's tables that holds the team's articles.
constexpr int C_JASPE_ARTICLE_TBL = 6;

// The table's columns: the article's number (not shown), the time ("HH:NN" for an article of
// today, "MM-DD" for an older one, empty without a date) and the title.
TGridColumns JaspeColumns();
enum : int { C_JASPE_ID = 0, C_JASPE_TIME = 1 };

// The docked table (grid 0).
TColumnGridForm* NewJaspeTable();
