/*
 * Shows the rows of one reply as an eight-column table, with styles chosen by column. Fill parses
 * each reply row into a record, the lambda given to the data source turns a record and a column
 * tag into a cell value, and GetStyle answers the grid's question about looks.
 */
#include "DruneAllData1.h"

#include <QVBoxLayout>

#include "GridTable.h"
#include "gbkText.h"

TfmDruneAllData1* fmDruneAllData1 = nullptr;

TfmDruneAllData1::TfmDruneAllData1(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmDruneAllData1"));
    setWindowTitle(QString::fromUtf8("Brimsel选股器跟踪表(所有股票)"));
    resize(801, 554);
    ds = new TDruneSource<TDruneYXBRec>(this, [](const TDruneYXBRec& r, int, int tag) -> QVariant {
        switch (tag) {
            case 1: {
                return DruneDateText(r.Date);
            }
            case 2:
                return QString::fromLatin1(r.Code.ToString().c_str());
            case 3:
                return DruneGbkText(r.Name);
            case 4:
                return DruneNumber(r.Score);
            case 5:
                return DruneNumber(r.IncSco);
            case 6:
                return DruneNumber(r.Uplimit);
            case 7:
                return DruneNumber(r.DownLimit);
            case 8:
                return ReplyString(r.Remark);
            default:
                return {};
        }
    });
    const char* captions[] = {"日期", "代码", "名称", "分值", "增减", "止盈", "止损", "结论"};
    // Captions stand in tag order, with tags counted from 1: index 3, "分值", becomes tag 4, which
    // the lambda answers with Score. A new column needs a caption, a case and a larger loop bound.
    for (int i = 0; i < 8; ++i) ds->AddColumn(i + 1, QString::fromUtf8(captions[i]));
    DataSource = ds;
    cxGrid1TableView1 =
        DruneMakeGrid(this, "cxGrid1TableView1", ds,
                      [this](QObject* s, int c, int r, TGridStyle*& st) { return GetStyle(s, c, r, st); });
    cxGrid1TableView1->setColumnWidth(0, 90);
    cxGrid1TableView1->setColumnWidth(2, 74);
    // Widths go by position counted from 0, so position 7 is tag 8, the remark.
    cxGrid1TableView1->setColumnWidth(7, 238);
    FillForm(this, cxGrid1TableView1);
    QFont f(QString::fromUtf8("宋体"));
    f.setPixelSize(15);
    FUpStyle.HasFont = FDownStyle.HasFont = true;
    FUpStyle.Font = f;
    FUpStyle.TextColor = QColor(0xFF, 0x84, 0x84);
    FDownStyle.Font = f;
    FDownStyle.TextColor = QColor(0xBD, 0xBD, 0x00);
    TPluginBase::InitStyles(this);
}

TfmDruneAllData1::~TfmDruneAllData1() {
    // The grid's style callback uses this window and is handed pointers to FUpStyle and
    // FDownStyle. Deleting the grid here ends that use while those members still exist; the base
    // class would delete child widgets only after they are gone.
    delete cxGrid1TableView1;
    cxGrid1TableView1 = nullptr;
}

void TfmDruneAllData1::Fill(const QString& AReply, IDruneStore* AStore) {
    DeliverRows<TDruneYXBRec>(ds, AReply, [AStore](TDruneYXBRec* r, const QString& row) {
        DruneParseE(AStore, r, ReplyView(row));
    });
}

bool TfmDruneAllData1::GetStyle(QObject*, int ColIndex, int, TGridStyle*& AStyle) {
    // The numbers tested are those of the column tags: 4 and 5 are the score and its change, 6 and
    // 7 the two limits.
    if (ColIndex == 6 || ColIndex == 7) {
        // The limit columns keep the grid's background with their own font and colour.
        TGridStyle* base = Styles[stDefNum][sttNormal];
        TGridStyle& own = ColIndex == 6 ? FUpStyle : FDownStyle;
        // The background is copied anew on each call, so a changed style table shows at the next
        // query; without a base style the colour is left invalid.
        own.Color = base ? base->Color : QColor();
        AStyle = &own;
    } else if (ColIndex >= 4 && ColIndex <= 5)
        AStyle = Styles[stDefNum][sttNormal];
    else
        AStyle = Styles[stDefText][sttNormal];
    return true;
}
