#pragma once
// The table view the plug-in windows start their lists from, and the layout of a window that one
// grid (or splitter) fills.
#include "cxGridExt.h"

#include <QString>

class QTableView;
class QWidget;

// A table view named AName in AParent over ASource (behind the helper's sort proxy), its cells
// styled by AStyle: read-only, whole rows selected, no row header. The caller sets the rest and
// places it.
QTableView* NewGridTable(QWidget* AParent, const QString& AName, TCustomDataSourceBase* ASource,
                         const TGetStyleEvent& AStyle);

// AChild fills AForm edge to edge: a vertical layout without margins.
void FillForm(QWidget* AForm, QWidget* AChild);
