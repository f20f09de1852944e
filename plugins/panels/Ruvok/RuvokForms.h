#pragma once
// The windows of the stock-index futures plug-in, each a column table: the pane (a menu of three
// entries), the futures quote table "股指期货" with the information site's index-futures page below
// it, and the two article lists "期指研报" and "期指学院".
#include "ColumnGrid.h"

#include <QUrl>

class QSplitter;
class QWebEngineView;

// The index-futures page of the information site.
QUrl RuvokPageUrl();

// The quote table's columns: the reply's code, name, price, open, high, low and previous close,
// and the change and its percent of the previous close worked out from them (0 without one).
TGridColumns RuvokQuoteColumns();
enum : int { C_RUVOK_RISE = 3, C_RUVOK_RISE_RANGE = 8 };

// Grid 0 of each.
TColumnGridForm* NewRuvokPane();
TColumnGridForm* NewRuvokIndex();
TColumnGridForm* NewRuvokReports();
TColumnGridForm* NewRuvokSchool();

// The quote window's parts below its table.
QSplitter* RuvokSplitter(const TColumnGridForm* AIndex);
QWebEngineView* RuvokPage(const TColumnGridForm* AIndex);

// The open MDI windows; null while closed.
extern TColumnGridForm* fmRuvok_Index;
extern TColumnGridForm* fmRuvok_QZYB;
extern TColumnGridForm* fmRuvok_QZXY;
