#include "FerrulList.h"

#include "ArticleCommands.h"
#include "GridTable.h"
#include "QolmUtils.h"
#include "cxGridExt.h"

#include <QDateTime>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

TfmFerrulList* FerrulForms[C_FERRUL_KINDS] = {};

const TFerrulKind C_FerrulKinds[C_FERRUL_KINDS] = {
    {"异动点评", "fmFerrulYDDP", 2, false, 472, 243, 0, 0, "Tahoma", 11},
    {"事件点评", "fmFerrulSJDP", 2, false, 698, 383, 110, 340, "Tahoma", 11},
    {"业绩点评", "fmFerrulYJDP", 2, true, 472, 243, 0, 0, "Tahoma", 11},
    {"公司公告", "fmFerrulGSGG", 0, false, 472, 243, 0, 0, "Tahoma", 11},
    {"公司新闻", "fmFerrulGSXW", 0, true, 472, 243, 0, 0, "Tahoma", 11},
    {"港股追踪", "fmFerrulGGZZ", 1, false, 472, 243, 0, 0, "Tahoma", 11},
    {"板块风云", "fmFerrulBKFY", 5, false, 472, 243, 0, 0, "宋体", 12},
    {"财经新闻", "fmFerrulCJXW", 1, false, 472, 243, 0, 0, "Tahoma", 11},
    {"大盘分析", "fmFerrulDPFX", 5, false, 472, 243, 0, 0, "Tahoma", 11},
};

QString FerrulRequest(int AKind, int AUserLv) {
    return QString::fromUtf8("sp_JMW_Harrowin资讯 %1,%2").arg(AKind).arg(AUserLv);
}

void FerrulParseRow(bool AStrictDate, TFerrulRec* ARow, const QString& ARowText) {
    ARow->ID = GetDataByIndex(ARowText, 0, 0);
    const QString date = GetDataByIndex(ARowText, 1);
    QDateTime dt;
    if (TryReplyTextToDateTime(date, dt) && dt.isValid())
        ARow->Dt = DateTimeValue(dt);
    else if (AStrictDate)
        throw std::invalid_argument("'" + date.toStdString() + "' is not a valid date and time");
    else
        ARow->Dt = 0;
    ARow->Title = GetDataByIndex(ARowText, 2);
}

QString FerrulDateText(double ADt) {
    return Qolm_DateTimeToMMDD(ADt, false, QStringLiteral("YY-MM-DD HH:NN"), QStringLiteral("HH:NN"));
}

QVariant TfmFerrulList::TCustDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TFerrulRec r = GetRecords(ARecordIndex);
    switch (AColumnTag) {
        case tagDate:
            return FerrulDateText(r.Dt);
        case tagTitle:
            return r.Title;
        default:
            return {};
    }
}

TfmFerrulList::TfmFerrulList(int AKind, QWidget* AOwner) : TPluginStockFormBase(AOwner), FKind(AKind) {
    const TFerrulKind& k = C_FerrulKinds[AKind];
    setObjectName(QString::fromLatin1(k.FormName));
    setWindowTitle(QString::fromUtf8(k.Capton));
    QFont f(QString::fromUtf8(k.FontFamily));
    f.setPixelSize(k.FontPixels);
    setFont(f);
    resize(k.Width, k.Height);

    ds = new TCustDataSource(this);
    ds->AddColumn(tagDate, QString::fromUtf8("日期"));
    ds->AddColumn(tagTitle, QString::fromUtf8("标题"));
    DataSource = ds;

    grdtvgrd1TableView1 =
        NewGridTable(this, QStringLiteral("grdtvgrd1TableView1"), ds,
                     [this](QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
                         return GetStyle(Sender, ColIndex, RecordIndex, AStyle);
                     });
    grdtvgrd1TableView1->setShowGrid(false);
    grdtvgrd1TableView1->setStyleSheet(
        QStringLiteral("QTableView::item { border-bottom: 1px solid #c0c0c0; }"));
    grdtvgrd1TableView1->horizontalHeader()->setStretchLastSection(true);
    if (k.DateWidth > 0) grdtvgrd1TableView1->setColumnWidth(0, k.DateWidth);
    if (k.TitleWidth > 0)
        grdtvgrd1TableView1->setColumnWidth(1, k.TitleWidth);
    else
        grdtvgrd1TableView1->setColumnWidth(0, 110);
    OnRowDblClick(grdtvgrd1TableView1, this, [this](int ARecord) { OpenArticle(ARecord); });

    FillForm(this, grdtvgrd1TableView1);
    TPluginBase::InitStyles(this);
}

TfmFerrulList::~TfmFerrulList() {
    // The grid goes before its data source.
    delete grdtvgrd1TableView1;
    grdtvgrd1TableView1 = nullptr;
}

bool TfmFerrulList::GetStyle(QObject*, int ColIndex, int, TGridStyle*& AStyle) {
    if (ColIndex == tagDate)
        AStyle = Styles[stDate][sttNormal];
    else if (ColIndex == tagTitle)
        AStyle = Styles[stDefText][sttNormal];
    return true;
}

void TfmFerrulList::LoadConfig() {
    TTableViewHelper(grdtvgrd1TableView1).LoadConfig(ModuleHandleOf(&FerrulForms), QStringLiteral("1.0"));
}

void TfmFerrulList::SaveConfig() {
    TTableViewHelper(grdtvgrd1TableView1).SaveConfig(ModuleHandleOf(&FerrulForms), QStringLiteral("1.0"));
}

void TfmFerrulList::OpenArticle(int ARecordIndex) {
    if (ARecordIndex < 0 || ARecordIndex >= ds->GetRecordCount()) return;
    ShowArticle(C_CMD_ARTICLE, C_FerrulKinds[FKind].Tbl, ds->GetRecords(ARecordIndex).ID);
}
