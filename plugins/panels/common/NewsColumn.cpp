/*
 * Turns a column descriptor into a working news panel. PanelRequest fills a command's text with
 * the user level and item ID; the reply comes to PanelReply, which picks the target window,
 * refills its TNewsDataSource and signals the change. Rows are stored as values in field order,
 * and a cell is addressed by a tag that is its position plus 1, in the data source, the card rows
 * and the style callback alike. A double-click or button goes through RunAction, which issues the
 * next command or opens an article. Windows keep references to the descriptor, so it must outlive
 * them.
 */
#include "NewsColumn.h"

#include "ArticleCommands.h"
#include "Global.h"
#include "QolmUtils.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Dates

double NewsDateValue(const QString& AText) {
    // A blank text, spaces included, gives 0 without reaching ReplyDateValue.
    return AText.trimmed().isEmpty() ? 0 : ReplyDateValue(AText);
}

QString NewsListDate(double ADate, double ANow) {
    return Qolm_DateTimeToMMDD(ADate, true, QStringLiteral("MM-DD"), QStringLiteral("HH:NN"), ANow);
}

QString NewsPatternDate(double ADate, const QString& APattern) {
    return FormatDateTimePattern(ADate, APattern);
}

// ---------------------------------------------------------------------------------------------
// Descriptors

const TNewsCommand* FindNewsCommand(const TNewsColumn& AColumn, int ACmd) {
    // The first match wins, so command numbers must be unique within a column. The result points
    // into AColumn.Commands and is good only while that vector stands unchanged.
    for (const TNewsCommand& c : AColumn.Commands)
        if (c.Cmd == ACmd) return &c;
    return nullptr;
}

bool NewsRequest(const TNewsColumn& AColumn, int ACmd, int ALevel, int AID, TPanelRequest& ARequest) {
    const TNewsCommand* c = FindNewsCommand(AColumn, ACmd);
    if (!c) return false;
    // Texts take the level first and the item's ID second: with level 3 and ID 57, "1,%d,%d"
    // becomes "1,3,57". A cache key has C_PANEL_CACHE_LEVEL in place of the level, so users of
    // different levels share one key.
    if (c->TakesItem) {
        ARequest.SQL = PanelRequestText(c->Text, {ALevel, AID});
        ARequest.CacheSQL =
            c->CacheText ? PanelRequestText(c->CacheText, {C_PANEL_CACHE_LEVEL, AID}) : QString();
    } else {
        ARequest.SQL = PanelRequestText(c->Text, {ALevel});
        ARequest.CacheSQL = c->CacheText ? PanelRequestText(c->CacheText, {C_PANEL_CACHE_LEVEL}) : QString();
    }
    ARequest.OfferCache = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Rows

namespace {

int fieldIndex(const TNewsWindow& AWindow, const char* AName) {
    if (!AName) return -1;
    for (size_t i = 0; i < AWindow.Fields.size(); ++i)
        if (std::strcmp(AWindow.Fields[i].Name, AName) == 0) return int(i);
    return -1;
}

// A date defaults to 0.0, the value NewsDateValue gives for a blank text, so an unfilled date and
// an empty one look the same.
QVariant defaultOf(TNewsFieldType AType) {
    switch (AType) {
        case nftInt:
            return 0;
        case nftBool:
            return false;
        case nftText:
            return QString();
        case nftDate:
        case nftFloat:
            return 0.0;
    }
    return {};
}

}  // namespace

// Pushes one value per field, filled or not, because the positions found by fieldIndex are used
// directly as positions in Values. Leaving a field out would shift the values after it.
void NewsParseRow(const TNewsWindow& AWindow, TNewsRec& ARec, const QString& ARowText) {
    ARec.Values.clear();
    ARec.Values.reserve(AWindow.Fields.size());
    for (const TNewsField& f : AWindow.Fields) {
        if (f.Column < 0) {
            ARec.Values.push_back(defaultOf(f.Type));
            continue;
        }
        switch (f.Type) {
            case nftInt:
                ARec.Values.push_back(GetDataByIndex(ARowText, f.Column, 0));
                break;
            case nftBool:
                ARec.Values.push_back(GetDataByIndex(ARowText, f.Column, false));
                break;
            case nftText:
                ARec.Values.push_back(GetDataByIndex(ARowText, f.Column));
                break;
            case nftDate:
                ARec.Values.push_back(NewsDateValue(GetDataByIndex(ARowText, f.Column)));
                break;
            case nftFloat:
                ARec.Values.push_back(GetDataByIndex(ARowText, f.Column, 0.0));
                break;
        }
    }
}

namespace {

// The bounds test also covers a record that has not been parsed, whose Values is empty. The
// invalid QVariant returned reads as 0, false or an empty text.
QVariant valueAt(const TNewsRec& ARec, int AField) {
    return AField >= 0 && size_t(AField) < ARec.Values.size() ? ARec.Values[size_t(AField)] : QVariant();
}

// The text of ACell whose fields stand at AField and AEmptyWhenZero of ARec.
QString cellText(const TNewsCell& ACell, const TNewsRec& ARec, int AField, int AEmptyWhenZero, double ANow) {
    if (ACell.EmptyWhenZero && valueAt(ARec, AEmptyWhenZero).toDouble() == 0) return {};
    const QVariant v = valueAt(ARec, AField);
    const QString format = ACell.Format ? QString::fromUtf8(ACell.Format) : QString();
    switch (ACell.Show) {
        case nsText:
            return v.toString();
        case nsListDate:
            return NewsListDate(v.toDouble(), ANow);
        case nsPattern:
            return NewsPatternDate(v.toDouble(), format);
        case nsNumber:
            return FormatFloatPattern(v.toDouble(), format);
        case nsTrend:
            switch (v.toInt()) {
                case 0:
                    return QString::fromUtf8("看多");
                case 1:
                    return QString::fromUtf8("看空");
                case 2:
                    return QString::fromUtf8("看平");
                default:
                    return QString::number(v.toInt());
            }
        case nsButton:
            return format;
    }
    return {};
}

}  // namespace

QVariant NewsFieldValue(const TNewsWindow& AWindow, const TNewsRec& ARec, const char* AName) {
    return valueAt(ARec, fieldIndex(AWindow, AName));
}

QString NewsCellText(const TNewsWindow& AWindow, const TNewsCell& ACell, const TNewsRec& ARec, double ANow) {
    return cellText(ACell, ARec, fieldIndex(AWindow, ACell.Field), fieldIndex(AWindow, ACell.EmptyWhenZero),
                    ANow);
}

// The lambda handed to the base reads FWindow and FCellFields, which are built after the base, so
// it must not run before this constructor has filled them.
TNewsDataSource::TNewsDataSource(const TNewsWindow& AWindow, QObject* AParent)
    : TPanelDataSource<TNewsRec>([this](const TNewsRec& ARec, int ATag) { return CellValue(ARec, ATag); },
                                 AParent),
      FWindow(AWindow) {
    FCellFields.reserve(AWindow.Cells.size());
    for (const TNewsCell& c : AWindow.Cells)
        FCellFields.push_back({fieldIndex(AWindow, c.Field), fieldIndex(AWindow, c.EmptyWhenZero)});
    // Tags start at 1, so tag 3 is Cells[2]; CellOfTag undoes the shift. FCellFields is already
    // complete, so a tag has its field indexes as soon as its column exists.
    for (size_t i = 0; i < AWindow.Cells.size(); ++i)
        AddColumn(int(i) + 1,
                  AWindow.Cells[i].Caption ? QString::fromUtf8(AWindow.Cells[i].Caption) : QString());
}

const TNewsCell* TNewsDataSource::CellOfTag(int AColumnTag) const {
    return AColumnTag >= 1 && size_t(AColumnTag) <= FWindow.Cells.size()
               ? &FWindow.Cells[size_t(AColumnTag) - 1]
               : nullptr;
}

void TNewsDataSource::Fill(const QString& AText) {
    FillData(AText,
             [this](TNewsRec* ARow, const QString& ARowText) { NewsParseRow(FWindow, *ARow, ARowText); });
}

// The clock is read at each call, so a row that showed "14:07" shows its month and day once the
// date has changed and the cell is asked for again.
QVariant TNewsDataSource::CellValue(const TNewsRec& ARec, int AColumnTag) const {
    const TNewsCell* cell = CellOfTag(AColumnTag);
    if (!cell) return {};
    const TCellFields& f = FCellFields[size_t(AColumnTag) - 1];
    return cellText(*cell, ARec, f.Field, f.EmptyWhenZero, QolmNow());
}

// Gives the stored value, so numbers and dates sort by size: 9.5 comes before 10.2, while as texts
// "10.20" would come before "9.50".
QVariant TNewsDataSource::SortValue(int ARecord, int AColumnTag) const {
    if (!CellOfTag(AColumnTag) || ARecord < 0 || ARecord >= GetRecordCount()) return {};
    return valueAt(Record(ARecord), FCellFields[size_t(AColumnTag) - 1].Field);
}

QVariant TNewsDataSource::data(const QModelIndex& index, int role) const {
    if (IsCellIndex(index)) {
        const TNewsCell* cell = CellOfTag(ColumnTag(index.column()));
        if (role == ValueRole) return SortValue(index.row(), ColumnTag(index.column()));
        if (role == Qt::TextAlignmentRole && cell && cell->Show == nsNumber)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return TPanelDataSource<TNewsRec>::data(index, role);
}

// Qt 6 views can ask for several roles in one call. Sending each role through data() keeps the
// sort value and the number alignment in force on that path too.
void TNewsDataSource::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    for (QModelRoleData& d : roleDataSpan) d.setData(data(index, d.role()));
}

// ---------------------------------------------------------------------------------------------
// Windows

TNewsWindowParts::TNewsWindowParts(TPanelFormBase* AForm, const TNewsWindow& AWindow,
                                   TNewsColumnPlugin* APlugin)
    : FForm(AForm),
      FWindow(AWindow),
      FPlugin(APlugin),
      FTagField(fieldIndex(AWindow, "Tag")),
      FUserGroupField(fieldIndex(AWindow, "UserGroup")),
      FFlagField(fieldIndex(AWindow, "Flag")),
      FRiseRangeField(fieldIndex(AWindow, "RiseRange")) {
    // Each window class lists its form base before TNewsWindowParts, so the form part is already
    // built here and its setters can be called. Swapping the bases would break this.
    AForm->setObjectName(QString::fromLatin1(AWindow.Name));
    if (AWindow.Caption) AForm->setWindowTitle(QString::fromUtf8(AWindow.Caption));
    AForm->SetUsesStyleTable(AWindow.StyleTable);
    ds = new TNewsDataSource(AWindow, AForm);
    AForm->SetCellStyle([this](int ATag, int ARecord) { return CellStyle(ATag, ARecord); });
    AForm->OnRecordDblClick = [this](int ARecord) {
        if (FPlugin) FPlugin->RunAction(*this, FWindow.DblClick, FWindow.ActionCmd, ARecord);
    };
}

TGridStyle* TNewsWindowParts::CellStyle(int AColumnTag, int ARecord) const {
    const TNewsCell* cell = ds->CellOfTag(AColumnTag);
    if (!cell || ARecord < 0 || ARecord >= ds->GetRecordCount()) return nullptr;
    const TNewsRec& rec = ds->Record(ARecord);
    auto field = [&](int AField) { return valueAt(rec, AField); };
    // A window without a Tag field has index -1, which reads as 0, so its cells fall to sttNormal.
    const TStyleTagType tagKind = field(FTagField).toInt() == 1 ? sttGood : sttNormal;
    switch (cell->Style) {
        case nstNone:
            return nullptr;
        case nstTable:
            return FForm->Styles[cell->StyleTag][cell->StyleKind];
        case nstNamed:
            return TPluginBase::GetStyleByName(QString::fromUtf8(cell->StyleName));
        case nstHighlight:
            if (field(FUserGroupField).toInt() != 1) return FForm->Styles[cell->StyleTag][sttNormal];
            return FForm->Styles[cell->StyleTag][field(FFlagField).toBool() ? sttBad : sttGood];
        case nstTagKind:
            return FForm->Styles[cell->StyleTag][tagKind];
        case nstRiseFallTagKind:
            return FForm->GetStyle_RiseFall(field(FRiseRangeField).toDouble(), tagKind);
        case nstRiseFall:
            return FForm->GetStyle_RiseFall(field(FRiseRangeField).toDouble(), cell->StyleKind);
    }
    return nullptr;
}

namespace {

// Row order and tags follow the cells, matching the columns that TNewsDataSource added; another
// numbering would put one cell's caption beside another's text.
std::vector<TCardRow> cardRows(const TNewsWindow& AWindow) {
    std::vector<TCardRow> rows;
    for (size_t i = 0; i < AWindow.Cells.size(); ++i) {
        const TNewsCell& c = AWindow.Cells[i];
        TCardRow row;
        row.Tag = int(i) + 1;
        // A pane row is replaced whole by PanelPaneRow, so Caption, MemoLines and SameLine of a
        // pane's cells have no effect.
        if (AWindow.Kind == nwPane) {
            row = PanelPaneRow(int(i) + 1);
        } else {
            row.Caption = c.Caption ? QString::fromUtf8(c.Caption) : QString();
            row.ShowCaption = c.Caption != nullptr;
            row.MemoLines = c.MemoLines;
            row.SameLine = c.SameLine;
        }
        rows.push_back(row);
    }
    return rows;
}

void setContentStyle(TGridCardView* AView, const TNewsWindow& AWindow) {
    if (AWindow.ContentStyle)
        AView->SetContentStyle(TPluginBase::GetStyleByName(QString::fromUtf8(AWindow.ContentStyle)));
}

}  // namespace

TfmNewsGrid::TfmNewsGrid(const TNewsWindow& AWindow, TNewsColumnPlugin* APlugin)
    : TPanelGridForm(nullptr), TNewsWindowParts(this, AWindow, APlugin) {
    SetDataSource(ds);
    cvCards->SetRows(cardRows(AWindow));
    cvCards->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContentStyle(cvCards, AWindow);
    if (AWindow.StyleTable) TPluginBase::InitStyles(this);
}

TfmNewsGrid::~TfmNewsGrid() = default;

TfmNewsTable::TfmNewsTable(const TNewsWindow& AWindow, TNewsColumnPlugin* APlugin)
    : TPanelTableForm(nullptr), TNewsWindowParts(this, AWindow, APlugin) {
    SetDataSource(ds);
    SetConfigOwner(nullptr, QString::fromLatin1(AWindow.LayoutVersion));
    QHeaderView* header = tvTable->horizontalHeader();
    header->setVisible(AWindow.ShowHeader);
    // Column numbers here are cell positions from 0, not tags. A width of 0 is not set, which
    // leaves the column to share the width.
    for (size_t i = 0; i < AWindow.Cells.size(); ++i) {
        if (AWindow.Cells[i].Width > 0) tvTable->setColumnWidth(int(i), AWindow.Cells[i].Width);
        TTableViewHelper(tvTable).SetColumnSorting(int(i), AWindow.Sortable);
    }
    if (!AWindow.Sortable) header->setSectionsClickable(false);
    // A header click sorts by the field, not by the text shown (an empty price still has a rise).
    if (QSortFilterProxyModel* proxy = TTableViewHelper(tvTable).SortProxy())
        proxy->setSortRole(TCustomDataSourceBase::ValueRole);
    if (AWindow.StyleTable) TPluginBase::InitStyles(this);
}

TfmNewsTable::~TfmNewsTable() = default;

TfmNewsDetail::TfmNewsDetail(const TNewsWindow& AWindow, TNewsColumnPlugin* APlugin)
    : TPanelDetailForm(nullptr), TNewsWindowParts(this, AWindow, APlugin) {
    SetDataSource(ds);
    cvCards->SetRows(cardRows(AWindow));
    // Changes a copy of the current options and puts it back, so options not named here keep their
    // values.
    TCardViewOptions options = cvCards->Options();
    options.CaptionWidth = AWindow.CaptionWidth;
    options.CaptionSeparator = QChar();
    cvCards->SetOptions(options);
    setContentStyle(cvCards, AWindow);
    // Mouse events of a scroll area arrive at its viewport, not at the view, so the filter sits
    // there.
    cvCards->viewport()->installEventFilter(this);
    if (AWindow.StyleTable) TPluginBase::InitStyles(this);
}

TfmNewsDetail::~TfmNewsDetail() = default;

// Finds the button by two lookups: RowAt gives the line within the card, whose tag leads to the
// cell, and indexAt gives the card, whose row is the record. The event goes on to the base class
// filter in every case.
bool TfmNewsDetail::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == cvCards->viewport() && AEvent->type() == QEvent::MouseButtonRelease && FPlugin) {
        const QPoint pos = static_cast<QMouseEvent*>(AEvent)->position().toPoint();
        const int row = cvCards->RowAt(pos);
        const QModelIndex card = cvCards->indexAt(pos);
        const std::vector<TCardRow> rows = cvCards->Rows();
        if (row >= 0 && size_t(row) < rows.size() && card.isValid()) {
            const TNewsCell* cell = ds->CellOfTag(rows[size_t(row)].Tag);
            if (cell && cell->Show == nsButton)
                FPlugin->RunAction(*this, naArticle, C_CMD_ARTICLE, card.row());
        }
    }
    return TPanelDetailForm::eventFilter(AWatched, AEvent);
}

// ---------------------------------------------------------------------------------------------
// The plug-in

namespace {

// The article table of the information service's columns.
constexpr int C_NEWS_ARTICLE_TABLE = 2;

}  // namespace

// Keeps a reference, so AColumn must live as long as the plug-in.
TNewsColumnPlugin::TNewsColumnPlugin(const TNewsColumn& AColumn) : FColumn(AColumn) {}
TNewsColumnPlugin::~TNewsColumnPlugin() = default;

bool TNewsColumnPlugin::GetSupport(TPluginsSupportType AType) {
    for (TPluginsSupportType t : FColumn.Supports)
        if (t == AType) return true;
    return false;
}

void TNewsColumnPlugin::StyleChanged() {
    if (FColumn.StylesPane) StyleWindow(FGridForm);
    if (FColumn.StylesList) StyleWindow(FTableForm);
    if (FColumn.StylesItems) StyleWindow(FDetailForm);
}

// Myself gives the address of the instance pointer, which is null while no instance is set. In
// that case, or without class information, the call goes to this object.
TPluginBase* TNewsColumnPlugin::Self() {
    TPluginClass cls = ClassType();
    TPluginBase* single = cls ? *cls->Myself() : nullptr;
    return single ? single : this;
}

void TNewsColumnPlugin::RunAction(const TNewsWindowParts& AParts, TNewsAction AAction, int AActionCmd,
                                  int ARecord) {
    if (AAction == naNone) return;
    // Settled before the record test because it needs no row; the actions after it read the row
    // and do nothing for an ARecord outside the data.
    if (AAction == naCommand) {
        Self()->CallCmd(AActionCmd, nullptr, 0);
        return;
    }
    if (ARecord < 0 || ARecord >= AParts.ds->GetRecordCount()) return;
    const TNewsRec& rec = AParts.ds->Record(ARecord);
    // The item commands below pass the address of this local with a count of 1, so the pointer is
    // good only until RunAction returns.
    int id = NewsFieldValue(AParts.Window(), rec, "ID").toInt();
    switch (AAction) {
        case naItem:
            Self()->CallCmd(C_PANEL_CMD_DETAIL, &id, 1);
            break;
        case naItemByTableID:
            Self()->CallCmd(NewsFieldValue(AParts.Window(), rec, "TableID").toInt() == 2 ? 2 : 3, &id, 1);
            break;
        case naArticle:
            OpenArticle(AActionCmd, C_NEWS_ARTICLE_TABLE, id);
            break;
        default:
            break;
    }
}

void TNewsColumnPlugin::CreateGridForm() {
    AdoptForm(FGridForm, new TfmNewsGrid(FColumn.Pane, this));
}

// Refuses an unknown command, and an item command whose data holds no ID, before ARequest is
// touched. The level is loaded for each request, so a changed user level takes effect with the
// next one.
bool TNewsColumnPlugin::PanelRequest(int ACmd, const void* AData, TPanelRequest& ARequest) {
    const TNewsCommand* c = FindNewsCommand(FColumn, ACmd);
    if (!c) return false;
    int id = 0;
    if (c->TakesItem && !PanelItemID(AData, id)) return false;
    return NewsRequest(FColumn, ACmd, Global().G_UserLv.load(), id, ARequest);
}

bool TNewsColumnPlugin::ReplacesGraveAccents(int ACmd) const {
    const TNewsCommand* c = FindNewsCommand(FColumn, ACmd);
    return c && c->Target == ntPane;
}

// For the list and item windows Fill and DataChanged come before Show, so the window appears with
// the new rows. A reply for a command the column lacks is dropped.
void TNewsColumnPlugin::PanelReply(int ACmd, const QString& AText) {
    const TNewsCommand* c = FindNewsCommand(FColumn, ACmd);
    if (!c) return;
    switch (c->Target) {
        case ntPane:
            if (auto* pane = dynamic_cast<TfmNewsGrid*>(FGridForm)) {
                pane->ds->Fill(AText);
                pane->ds->DataChanged();
            }
            break;
        case ntList: {
            if (!FColumn.List) return;
            const TNewsWindow& w = *FColumn.List;
            auto* form = dynamic_cast<TfmNewsTable*>(DockWindow(
                FTableForm,
                [&w](TPluginForm* f) {
                    auto* t = dynamic_cast<TfmNewsTable*>(f);
                    return t && &t->Window() == &w;
                },
                [&w, this]() -> TPluginForm* { return new TfmNewsTable(w, this); }));
            if (!form) return;
            form->ds->Fill(AText);
            form->ds->DataChanged();
            form->Show();
            break;
        }
        case ntItem: {
            if (c->Item < 0 || size_t(c->Item) >= FColumn.Items.size()) return;
            const TNewsWindow& w = FColumn.Items[size_t(c->Item)];
            // FDetailForm serves all item windows of a column, and they share one class, so the
            // type alone can't tell them apart. Selmar has two: if the window of Items[0] is
            // docked and a reply for Items[1] arrives, the descriptor addresses differ and the
            // docked one is no match.
            auto* form = dynamic_cast<TfmNewsDetail*>(DockWindow(
                FDetailForm,
                [&w](TPluginForm* f) {
                    auto* d = dynamic_cast<TfmNewsDetail*>(f);
                    return d && &d->Window() == &w;
                },
                [&w, this]() -> TPluginForm* { return new TfmNewsDetail(w, this); }));
            if (!form) return;
            form->ds->Fill(AText);
            form->ds->DataChanged();
            form->Show();
            break;
        }
        case ntWebPage: {
            // The page is the first field of the first row.
            ShowPage(GetDataByIndex(AText, 0));
            break;
        }
    }
}

// Does nothing here; a column with an ntWebPage command must override it for its page to appear.
void TNewsColumnPlugin::ShowPage(const QString&) {}

QString NewsPluginName(const TNewsColumn& AColumn, const char* AClassName) {
    return AColumn.PluginName ? QString::fromUtf8(AColumn.PluginName) : QString::fromLatin1(AClassName);
}
