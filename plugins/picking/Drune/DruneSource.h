#pragma once
// The pieces every picker window shares: a row list over the core's records (values by column
// tag through one getter), a table view that says so when it shows no row, and a row filter
// that survives the list's refills.
#include <QHeaderView>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <functional>
#include <string_view>
#include <vector>

#include "FeaturePlugin.h"
#include "cxGridExt.h"
#include "dateTime.h"
#include "gbkText.h"

// Cell texts of the core's records: GBK bytes as text, figures with two decimals, days as
// "yyyy-mm-dd" (empty for no day).
inline QString DruneGbkText(std::string_view AGbk) {
    return QString::fromStdString(platform::gbkToUtf8(AGbk));
}
inline QString DruneNumber(float AValue) {
    return QString::number(double(AValue), 'f', 2);
}
inline QString DruneDateText(TDateTime ADate) {
    const uint32_t d = DateTimeToIntDate(ADate);
    return d ? QString::asprintf("%04u-%02u-%02u", d / 10000, d / 100 % 100, d % 100) : QString();
}

template <class T>
class TDruneSource : public TCustomDataSource_JMWV1<T> {
public:
    using TGetter = std::function<QVariant(const T& ARec, int ARecordIndex, int ATag)>;

    TDruneSource(QObject* AParent, TGetter AGetter)
        : TCustomDataSource_JMWV1<T>(AParent), FGetter(std::move(AGetter)) {}

    QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override {
        if (ARecordIndex < 0 || ARecordIndex >= this->GetRecordCount()) return {};
        return FGetter(*this->FRecordList[size_t(ARecordIndex)], ARecordIndex, AColumnTag);
    }

    // Replaces the rows (the grids see them at the next DataChanged).
    void Assign(const std::vector<T>& ARows) {
        this->Clear();
        for (const T& r : ARows) this->Add(r);
    }
    std::vector<T> Rows() const {
        std::vector<T> out;
        out.reserve(this->FRecordList.size());
        for (const T* p : this->FRecordList) out.push_back(*p);
        return out;
    }
    void RemoveAt(int AIndex) {
        if (AIndex < 0 || AIndex >= this->GetRecordCount()) return;
        this->DoFreeMem(this->FRecordList[size_t(AIndex)]);
        this->FRecordList.erase(this->FRecordList.begin() + AIndex);
    }

private:
    TGetter FGetter;
};

// A grid that shows AEmptyText while no row is visible.
class TDruneTableView : public QTableView {
public:
    explicit TDruneTableView(QWidget* AParent = nullptr) : QTableView(AParent) {}
    QString EmptyText = QString::fromUtf8("没有符合条件的股票");

    int VisibleRows() const {
        int n = 0;
        if (QAbstractItemModel* m = model())
            for (int r = 0; r < m->rowCount(); ++r) n += !isRowHidden(r);
        return n;
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QTableView::paintEvent(e);
        if (VisibleRows() > 0 || EmptyText.isEmpty()) return;
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Text));
        p.drawText(viewport()->rect(), Qt::AlignCenter, EmptyText);
    }
};

// Hides the rows whose record APasses refuses, now and after every change of the view's rows.
inline void DruneSetRowFilter(QTableView* AView, std::function<bool(int ARecordIndex)> APasses) {
    auto apply = [AView, APasses] {
        QAbstractItemModel* m = AView->model();
        if (!m) return;
        for (int r = 0; r < m->rowCount(); ++r) {
            const int record = m->index(r, 0).data(TCustomDataSourceBase::RecordIndexRole).toInt();
            AView->setRowHidden(r, APasses && !APasses(record));
        }
        AView->viewport()->update();
    };
    QAbstractItemModel* m = AView->model();
    if (!m) return;
    // The connections hang on a guard object of the view: a new filter replaces the old one
    // without touching the view's own connections to its model.
    delete AView->findChild<QObject*>(QStringLiteral("druneRowFilter"), Qt::FindDirectChildrenOnly);
    auto* guard = new QObject(AView);
    guard->setObjectName(QStringLiteral("druneRowFilter"));
    QObject::connect(m, &QAbstractItemModel::modelReset, guard, apply);
    QObject::connect(m, &QAbstractItemModel::layoutChanged, guard, apply);
    QObject::connect(m, &QAbstractItemModel::rowsInserted, guard, apply);
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, guard, apply);
    QObject::connect(m, &QAbstractItemModel::dataChanged, guard, apply);
    apply();
}

// A grid over ASource in the house's shape: no editing, whole rows, no row header.
template <class F>
TDruneTableView* DruneMakeGrid(QWidget* AParent, const char* AName, TCustomDataSourceBase* ASource,
                               F AGetStyle) {
    auto* v = new TDruneTableView(AParent);
    v->setObjectName(QString::fromLatin1(AName));
    TTableViewHelper helper(v);
    helper.SetDataSource(ASource);
    helper.SetGetStyle(AGetStyle);
    for (int c = 0; c < ASource->columnCount(); ++c) helper.SetColumnSorting(c, false);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(20);
    v->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    v->horizontalHeader()->setSectionsMovable(false);
    return v;
}
