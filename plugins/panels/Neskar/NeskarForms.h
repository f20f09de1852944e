#pragma once
// The windows of the hot-sector panels, each a column table: the pane of leading sectors with their
// movement phrases, the docked sector table "热点直击", the docked sector detail "相关信息" (the
// sector's figures above its articles), and the pane of research-report titles.
#include "ColumnGrid.h"

#include <QString>

// The movement phrase of a pane card: by the band of the gain ARiseRange (percent) and the
// card's record index. Empty for a gain of 0.
QString NeskarPhrase(double ARiseRange, int ARecordIndex);

// The windows' names: each is also the key of its stored layouts.
inline constexpr const char* C_NESKAR_TABLE = "fmNeskarTable";
inline constexpr const char* C_NESKAR_DETAIL = "fmNeskarDetail";

// Grid 0 of each; the detail's articles are its grid 1.
TColumnGridForm* NewNeskarPane();
TColumnGridForm* NewNeskarTable();
TColumnGridForm* NewNeskarDetail();
TColumnGridForm* NewNeskarReports();
enum : int { C_NESKAR_ARTICLES = 1 };
// Table indexes of the values the windows' actions read.
enum : int { C_NESKAR_SECTOR_CODE = 0, C_NESKAR_ARTICLE_ID = 1 };
