#pragma once
// The article-title table, a column table: one column of titles without a header, in the order
// the server gives them. Double-clicking a title opens the article through the article plug-in.
#include "ColumnGrid.h"

// The table's columns: the article's number (field 0, not shown) and its title (field 1).
TGridColumns TZZAColumns();
enum : int { C_TZZA_ID = 0 };
// The server's article table the titles come from.
constexpr int C_TZZA_ARTICLE_TABLE = 2;

// The docked table (grid 0); a title it cuts off shows whole as a hint.
TColumnGridForm* NewTZZATable();
