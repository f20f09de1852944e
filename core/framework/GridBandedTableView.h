#pragma once
// Banded table view: a table view whose header shows a row of band captions above groups of
// columns ("港股", "A股", "其它" above their code, name and price columns). Bands are fixed at
// design time: they cannot be moved, and a column the user drags out of its band goes back.
// Columns without a band stand over both header rows.
#include "StyleRepository.h"

#include <QHeaderView>
#include <QTableView>
#include <QVector>
#include <vector>

class TGridBandedHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridBandedHeader(QWidget* parent = nullptr);
    ~TGridBandedHeader() override;

    int AddBand(const QString& ACaption);  // returns the band's number
    int BandCount() const { return static_cast<int>(FBands.size()); }
    QString BandCaption(int ABand) const;
    // ABand -1 (or a number that is no band) takes the column out of every band.
    void SetColumnBand(int AColumn, int ABand);
    int ColumnBand(int AColumn) const;  // -1 for none

    // Where a band stands in the header (viewport coordinates): one rectangle per run of
    // adjacent shown columns, normally one.
    QVector<QRect> BandRects(int ABand) const;
    int BandRowHeight() const;
    // Colours and font of the band row; null draws it like the column captions.
    void SetBandStyle(TGridStyle* AStyle);
    TGridStyle* BandStyle() const { return FBandStyle; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool InBandRow(const QPoint& APos) const;
    bool BandsContiguous() const;
    void PaintBand(QPainter& APainter, const QRect& ARect, const QString& ACaption) const;

    std::vector<QString> FBands;
    std::vector<int> FColumnBand;  // by logical column
    TGridStyle* FBandStyle = nullptr;
    bool FInRelease = false;
    struct {
        bool Moved = false;
        int From = 0;
        int To = 0;
    } FUserMove;
};

class TGridBandedTableView : public QTableView {
    Q_OBJECT
public:
    explicit TGridBandedTableView(QWidget* parent = nullptr);
    ~TGridBandedTableView() override;

    TGridBandedHeader* BandedHeader() const { return FHeader; }
    int AddBand(const QString& ACaption);
    void SetColumnBand(int AColumn, int ABand);

private:
    TGridBandedHeader* FHeader;
};
