/*
 * Fetches, shows and plays a list of videos. Fill parses a reply into title and address pairs held
 * by List, which feeds the view; the address column is hidden but still supplies PlayVideo. An
 * address is checked when a row is played, not when the list is read, so a row with an unusable
 * address still appears. The request builders at the top are used by the plug-in.
 */
#include "NGZDGrid.h"

#include "GridTable.h"
#include "RequestText.h"
#include "cxGridExt.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

QString NGZDRequest() {
    return QString::fromUtf8("sp_JMW_Harrowin视频 5");
}

std::optional<QString> NGZDStockRequest(int ACmd, const QString& ACode) {
    // The code is checked before it is joined to any request text, so a bad code gives nothing
    // whatever the command.
    const std::optional<QString> code = StockCodeRequestArg(ACode);
    if (!code) return std::nullopt;
    switch (ACmd) {
        case C_NGZD_CMD_DIAG:
            return QString::fromUtf8("sp_jmw_诊股器 11,16,") + *code;
        // The command numbers do not run parallel to the request's first argument: 501 asks for 2,
        // 502 for 4 and 504 for 3.
        case C_NGZD_CMD_BASIC2:
            return QString::fromUtf8("sp_JMW_基本数据 2,") + *code;
        case C_NGZD_CMD_BASIC4:
            return QString::fromUtf8("sp_JMW_基本数据 4,") + *code;
        case C_NGZD_CMD_BASIC3:
            return QString::fromUtf8("sp_JMW_基本数据 3,") + *code;
        default:
            return std::nullopt;
    }
}

std::vector<TNGZDVideo> NGZDParseList(const QString& AText) {
    std::vector<TNGZDVideo> out;
    TReplyRowReader reader(ReplyView(AText));
    std::u16string_view row;
    while (reader.Next(row))
        out.push_back({ReplyString(GetDataByIndex(row, 0)), ReplyString(GetDataByIndex(row, 1))});
    // Logged after the loop, so the videos read before a refused row are still returned.
    LogReplyRefusal(reader, "video list");
    return out;
}

std::optional<QByteArray> NGZDPlayableAddress(const QString& AAddress) {
    const QString text = AAddress.trimmed();
    const QUrl url(text, QUrl::StrictMode);
    // Text without a scheme parses as a mere path, so its host is empty and it is refused here, as
    // is a file address with no host.
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    // Lower case first, so that "HTTPS" passes too.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    // The player takes 8-bit text; an address is ASCII once encoded.
    return url.toEncoded();
}

QVariant TfmNGZDGrid::TVideoSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    // A row outside the list gives an invalid value; an unknown column tag gives an empty string.
    if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return {};
    const TNGZDVideo& v = Videos[size_t(ARecordIndex)];
    return AColumnTag == tagTitle ? v.Title : AColumnTag == tagAddress ? v.Address : QString();
}

TfmNGZDGrid::TfmNGZDGrid(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    resize(635, 300);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    cxgrpbx1 = new QGroupBox(QString::fromUtf8("Quelmar软件实战视频"), this);
    cxgrpbx1->setObjectName(QStringLiteral("cxgrpbx1"));
    cxgrpbx1->setAlignment(Qt::AlignHCenter);
    cxgrpbx1->setFixedHeight(21);
    cxgrpbx1->setFlat(true);

    List = new TVideoSource(this);
    List->AddColumn(tagTitle, QString::fromUtf8("标题"));
    List->AddColumn(tagAddress, QString::fromUtf8("地址"));
    DataSource = List;
    cxGrid1TableView1 = new QTableView(this);
    cxGrid1TableView1->setObjectName(QStringLiteral("cxGrid1TableView1"));
    TTableViewHelper helper(cxGrid1TableView1);
    helper.SetDataSource(List);
    cxGrid1TableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1TableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1TableView1->horizontalHeader()->hide();
    cxGrid1TableView1->verticalHeader()->hide();
    cxGrid1TableView1->horizontalHeader()->setStretchLastSection(true);
    // Index 1 is the address column, whose tag is 2. The view must have its data source by now,
    // since a header ignores hiding a section it does not have yet.
    cxGrid1TableView1->setColumnHidden(1, true);
    OnRowDblClick(cxGrid1TableView1, this, [this](int ARecord) { PlayVideo(ARecord); });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(cxgrpbx1);
    lay->addWidget(cxGrid1TableView1);
    TPluginBase::InitStyles(this);
}

TfmNGZDGrid::~TfmNGZDGrid() {
    // The view goes before the base destructors delete the remaining children, so it never
    // outlives List, its data source. Deleting a child also takes it off the parent's list, which
    // rules out a second delete.
    delete cxGrid1TableView1;
    cxGrid1TableView1 = nullptr;
}

void TfmNGZDGrid::Fill(const QString& AText) {
    // Parsing into a local first keeps the time short in which the list is empty. A reply without
    // rows leaves it empty.
    std::vector<TNGZDVideo> videos = NGZDParseList(AText);
    List->Videos.clear();
    List->DataChanged();  // the count goes to 0 first, as the grid's own rows would
    List->Videos = std::move(videos);
    List->DataChanged();
}

void TfmNGZDGrid::PlayVideo(int ARecordIndex) {
    if (ARecordIndex < 0 || ARecordIndex >= List->GetRecordCount()) return;
    std::optional<QByteArray> address = NGZDPlayableAddress(List->Videos[size_t(ARecordIndex)].Address);
    if (!address) return;
    // The length passed is 0, so the text's zero byte alone marks its end. The local array keeps
    // the bytes alive during the call.
    CallPluginCmd(QStringLiteral("TPluginVosk"), 201, address->data(), 0);
}
