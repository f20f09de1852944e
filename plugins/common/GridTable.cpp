/*
 * Builds the read-only table of a plug-in window, reports double-clicks on it as record numbers
 * and lets one widget fill a window.
 */
#include "GridTable.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

QTableView* NewGridTable(QWidget* AParent, const QString& AName, TCustomDataSourceBase* ASource,
                         const TGetStyleEvent& AStyle) {
    auto* view = new QTableView(AParent);
    view->setObjectName(AName);
    TTableViewHelper helper(view);
    helper.SetDataSource(ASource);
    helper.SetGetStyle(AStyle);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    return view;
}

void OnRowDblClick(QTableView* AView, QObject* AContext, std::function<void(int ARecordIndex)> AProc) {
    QObject::connect(AView, &QTableView::doubleClicked, AContext,
                     [AView, AProc = std::move(AProc)](const QModelIndex&) {
                         // The clicked index is ignored: its row is a place in the sorted view,
                         // while callers need the record in the data source, which the helper
                         // works out.
                         AProc(TTableViewHelper(AView).GetRecordIndex());
                     });
}

void FillForm(QWidget* AForm, QWidget* AChild) {
    auto* lay = new QVBoxLayout(AForm);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(AChild);
}
