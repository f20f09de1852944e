#pragma once
// The table view the plug-in windows start their lists from, and the layout of a window that one
// grid (or splitter) fills.
#include "cxGridExt.h"

#include <QString>
#include <functional>

class QTableView;
class QWidget;

// A table view named AName in AParent over ASource (behind the helper's sort proxy), its cells
// styled by AStyle: read-only, whole rows selected, no row header. The caller sets the rest and
// places it.
QTableView* NewGridTable(QWidget* AParent, const QString& AName, TCustomDataSourceBase* ASource,
                         const TGetStyleEvent& AStyle);

// A double-click on a row of AView calls AProc with the record of the focused row (-1 when none),
// for as long as AContext lives.
void OnRowDblClick(QTableView* AView, QObject* AContext, std::function<void(int ARecordIndex)> AProc);

// AChild fills AForm edge to edge: a vertical layout without margins.
void FillForm(QWidget* AForm, QWidget* AChild);
