/*
 * Turns three kinds of reply text into typed rows and holds them in three sources, without
 * building a grid. The constructor creates the sources and gives each a callback from tag to cell
 * value. Each Fill method then parses a reply with its own row parser and replaces or filters the
 * rows of one source. The store passed to two of them is used only during the call.
 */
#include "DruneList3.h"

#include "DrunePools.h"
#include "gbkText.h"

TfmDruneList3* fmDruneList3 = nullptr;

TfmDruneList3::TfmDruneList3(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmDruneList3"));
    setWindowTitle(QString::fromUtf8("Brimsel选股器"));
    resize(1155, 487);
    QFont f(QString::fromUtf8("宋体"));
    f.setPixelSize(12);
    setFont(f);
    // The form is passed as owner of all three sources. In each callback a tag without a case
    // yields an empty cell.
    ds_ZSBG = new TDruneSource<TDruneZSBGRec>(this, [](const TDruneZSBGRec& r, int, int tag) -> QVariant {
        return tag == 1 ? QVariant(ReplyString(r.Title1)) : QVariant();
    });
    ds_SY = new TDruneSource<TDruneSYRec>(this, [](const TDruneSYRec& r, int, int tag) -> QVariant {
        switch (tag) {
            case 1:
                return QString::fromLatin1(r.Code.ToString().c_str());
            case 2:
                return DruneGbkText(r.Name.ToString());
            case 3:
                return double(r.D3);
            case 4:
                return double(r.D5);
            case 5:
                return DruneDateText(r.Date);
            default:
                return {};
        }
    });
    ds_YXB = new TDruneSource<TDruneYXBRec>(this, [](const TDruneYXBRec& r, int, int tag) -> QVariant {
        switch (tag) {
            case 1:
                return DruneDateText(r.Date);
            case 2:
                return QString::fromLatin1(r.Code.ToString().c_str());
            case 3:
                return DruneGbkText(r.Name);
            case 4:
                return ReplyString(r.ScoreText);
            case 5:
                return ReplyString(r.LimitText);
            case 6:
                return ReplyString(r.Remark);
            default:
                return {};
        }
    });
    TPluginBase::InitStyles(this);
}

TfmDruneList3::~TfmDruneList3() = default;

void TfmDruneList3::FillReports(const QString& AReply) {
    DeliverRows<TDruneZSBGRec>(ds_ZSBG, AReply,
                               [](TDruneZSBGRec* r, const QString& row) { DruneParseB(r, ReplyView(row)); });
}

// Filtering works on a copy of the parsed rows, which goes back only when DruneIndexFilter
// succeeds. Without index data the rows stay as parsed, and DataChanged runs in both cases.
void TfmDruneList3::FillIndexFilter(const QString& AReply, IDruneStore* AStore) {
    ds_SY->FillData(AReply,
                    [AStore](TDruneSYRec* r, const QString& row) { DruneParseC(AStore, r, ReplyView(row)); });
    std::vector<TDruneSYRec> rows = ds_SY->Rows();
    if (DruneIndexFilter(rows, AStore)) ds_SY->Assign(rows);
    ds_SY->DataChanged();
}

void TfmDruneList3::FillScores(const QString& AReply, IDruneStore* AStore) {
    DeliverRows<TDruneYXBRec>(ds_YXB, AReply, [AStore](TDruneYXBRec* r, const QString& row) {
        DruneParseD(AStore, r, ReplyView(row));
    });
}

// Only the market is kept; the code serves just to correct it. "002001" given with Shanghai is
// stored as Shenzhen, "600000" stays Shanghai.
void TfmDruneList3::SetCode(const std::string& ACode, uint8_t AMarket) {
    // A Shanghai entry whose code begins with "00" is a Shenzhen stock.
    Market = AMarket == MARKET_SH && ACode.rfind("00", 0) == 0 ? MARKET_SZ : AMarket;
}
