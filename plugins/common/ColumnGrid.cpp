/*
 * Parses reply text into typed rows and shows them in tables or card views, both driven by one
 * list of column descriptions. A TColumnDataSource holds the rows, maps the 1-based tags of the
 * captioned columns to positions in the full list, and formats a value when it is asked for.
 * TColumnGridForm keeps a record of view, source and kind per grid, and uses its index to route
 * double-clicks, while styles and hints find their grid by view or model. Grids are added first;
 * layouts are loaded and saved only after SetConfigOwner.
 */
#include "ColumnGrid.h"

#include "GridTable.h"
#include "QolmUtils.h"

#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>
#include <QToolTip>
#include <cmath>
#include <stdexcept>

namespace {

// Day 0 of the serial dates used here: the whole part counts days from it and the fraction is the
// time of day, so 2.5 is 1900-01-01 12:00.
const QDate kEpoch(1899, 12, 30);

// An empty field gives 0, which GridDateTime takes as no date, so the cell formats that go through
// DateText stay blank.
double ReadDate(const QString& AText) {
    return AText.isEmpty() ? 0 : ReplyDateValue(AText);
}

// Text that does not convert throws out through ParseGridRow instead of becoming a zero date, so
// this column type suits only fields that must hold a date.
double ReadStrictDate(const QString& AText) {
    QDateTime dt;
    if (!TryReplyTextToDateTime(AText, dt) || !dt.isValid())
        throw std::invalid_argument("'" + AText.toStdString() + "' is not a valid date and time");
    return DateTimeValue(dt);
}

// AValue with ADigits decimals; a value that rounds to zero shows no minus sign.
QString Fixed(double AValue, int ADigits) {
    QString s = QString::number(AValue, 'f', ADigits);
    // With two decimals "-0.00" has three zeros in five characters, all but the sign and the
    // point, so the sign goes; "-0.01" has two and keeps it. The count relies on a decimal point,
    // so ADigits must be at least 1.
    if (s.startsWith(QLatin1Char('-')) && s.count(QLatin1Char('0')) == s.size() - 2) s.remove(0, 1);
    return s;
}

QString DateText(double AValue, const QString& AFormat) {
    const QDateTime dt = GridDateTime(AValue);
    return dt.isValid() ? dt.toString(AFormat) : QString();
}

QString PatternOf(const TGridColumn& AColumn) {
    return AColumn.Pattern ? QString::fromUtf8(AColumn.Pattern) : QString();
}

// Stands in for columns that read no field. Doubles and both date types share 0.0, since dates are
// held as serial numbers.
QVariant ZeroOf(TGridFieldType AType) {
    switch (AType) {
        case TGridFieldType::Text:
            return QString();
        case TGridFieldType::Integer:
            return 0;
        default:
            return 0.0;
    }
}

}  // namespace

QDateTime GridDateTime(double AValue) {
    // Zero means no date. Infinite, NaN and very large values are turned away before the casts
    // below, where they could not be represented sensibly.
    if (AValue == 0 || !std::isfinite(AValue) || std::fabs(AValue) > 3.0e6) return {};
    const double day = std::floor(AValue);
    // Rounding a fraction just below 1 can give 86400000, one more than a QTime can hold; adding
    // the milliseconds to midnight lets it carry over instead of giving an invalid time.
    const int ms = int(std::lround((AValue - day) * 86400000.0));
    return QDateTime(kEpoch.addDays(qint64(day)), QTime(0, 0)).addMSecs(ms);
}

// Works in two passes: the first reads the reply fields, the second runs the Compute functions
// from left to right. A Compute can therefore use each field of the row, but of the other computed
// columns only those to its left; those to its right still hold their zero.
void ParseGridRow(TGridColumns AColumns, TGridRow* ARow, const QString& ARowText) {
    ARow->Values.clear();
    ARow->Values.reserve(AColumns.size());
    for (const TGridColumn& c : AColumns) {
        if (c.Field < 0) {
            // The placeholder keeps one value per column, so a position in Values is the same as a
            // position in the column list.
            ARow->Values.push_back(ZeroOf(c.Type));
            continue;
        }
        switch (c.Type) {
            case TGridFieldType::Text:
                ARow->Values.emplace_back(GetDataByIndex(ARowText, c.Field));
                break;
            case TGridFieldType::Integer:
                ARow->Values.emplace_back(GetDataByIndex(ARowText, c.Field, 0));
                break;
            case TGridFieldType::Double: {
                const double v = GetDataByIndex(ARowText, c.Field, 0.0);
                // A NaN has no place in an ordering and would upset sorting by value, so what is
                // not finite is stored as 0.
                ARow->Values.emplace_back(std::isfinite(v) ? v : 0.0);
                break;
            }
            case TGridFieldType::Date:
                ARow->Values.emplace_back(ReadDate(GetDataByIndex(ARowText, c.Field)));
                break;
            case TGridFieldType::StrictDate:
                ARow->Values.emplace_back(ReadStrictDate(GetDataByIndex(ARowText, c.Field)));
                break;
        }
    }
    for (size_t i = 0; i < AColumns.size(); ++i)
        if (AColumns[i].Field < 0 && AColumns[i].Compute) ARow->Values[i] = AColumns[i].Compute(ARow->Values);
}

// Passes record 0, so a Custom text that depends on the row needs the longer form.
QString GridCellText(const TGridColumn& AColumn, const QVariant& AValue) {
    return GridCellText(AColumn, AValue, 0, AColumn.Format == TCellFormat::ListDate ? QolmNow() : 0);
}

// ANow matters only to ListDate and ARecord only to Custom; callers pass 0 as the time for the
// other formats and so skip reading the clock.
QString GridCellText(const TGridColumn& AColumn, const QVariant& AValue, int ARecord, double ANow) {
    switch (AColumn.Format) {
        case TCellFormat::AsIs:
            // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3. From
            // 1e15 upwards the text switches to exponent form.
            return AColumn.Type == TGridFieldType::Double ? QString::number(AValue.toDouble(), 'g', 15)
                                                          : AValue.toString();
        case TCellFormat::NumberOrEmpty:
            return AValue.toDouble() == 0 ? QString() : AValue.toString();
        case TCellFormat::Fixed2:
            return Fixed(AValue.toDouble(), 2);
        case TCellFormat::Fixed2OrEmpty:
            // The test is on the unrounded value: 0 gives an empty cell, but 0.004 shows as 0.00.
            return AValue.toDouble() == 0 ? QString() : Fixed(AValue.toDouble(), 2);
        case TCellFormat::Fixed4:
            return Fixed(AValue.toDouble(), 4);
        case TCellFormat::DateYYYYMMDD:
            return DateText(AValue.toDouble(), QStringLiteral("yyyy-MM-dd"));
        case TCellFormat::DateYYMMDD:
            return DateText(AValue.toDouble(), QStringLiteral("yy-MM-dd"));
        case TCellFormat::DateMMDD:
            return DateText(AValue.toDouble(), QStringLiteral("MM-dd"));
        case TCellFormat::ReportTitle: {
            const QString when = DateText(AValue.toDouble(), QString::fromUtf8("MM月dd日 hh:mm"));
            // Without a date the whole title is dropped, so the fixed suffix does not stand alone.
            return when.isEmpty() ? QString() : when + QString::fromUtf8("资金监测");
        }
        case TCellFormat::Pattern:
            return FormatFloatPattern(AValue.toDouble(), PatternOf(AColumn));
        case TCellFormat::DatePattern:
            return Qolm_FormatDateTime(AValue.toDouble(), PatternOf(AColumn));
        case TCellFormat::ListDate:
            return Qolm_DateTimeToMMDD(AValue.toDouble(), true, QStringLiteral("MM-DD"),
                                       QStringLiteral("HH:NN"), ANow);
        case TCellFormat::Custom:
            return AColumn.Text ? AColumn.Text(AValue, ARecord) : QString();
    }
    return QString();
}

// Decides which cells are aligned right. AsIs goes by the stored type; dates, titles and Custom
// texts count as text even when a number lies behind them.
bool IsNumberColumn(const TGridColumn& AColumn) {
    switch (AColumn.Format) {
        case TCellFormat::NumberOrEmpty:
        case TCellFormat::Fixed2:
        case TCellFormat::Fixed2OrEmpty:
        case TCellFormat::Fixed4:
        case TCellFormat::Pattern:
            return true;
        case TCellFormat::AsIs:
            return AColumn.Type == TGridFieldType::Integer || AColumn.Type == TGridFieldType::Double;
        default:
            return false;
    }
}

// Null means that the column's rule asks for no style. AColumn must be an element of the AColumns
// array itself, not a copy, because its position is worked out from its address.
TGridStyle* GridCellStyle(const TPluginStockFormBase& AForm, TGridColumns AColumns,
                          const TGridColumn& AColumn, const TGridValues* AValues) {
    switch (AColumn.StyleRule) {
        case TCellStyle::Tag:
            // Needs no row values, so it is answered before the null test on AValues.
            return AForm.Styles[AColumn.Style][sttNormal];
        case TCellStyle::None:
            return nullptr;
        default:
            break;
    }
    if (!AValues) return nullptr;
    const auto valueAt = [AValues](int AIndex) {
        // A position outside the row counts as 0, so RiseFallVs with no valid By compares the
        // value with zero.
        return AIndex >= 0 && size_t(AIndex) < AValues->size() ? (*AValues)[size_t(AIndex)].toDouble() : 0.0;
    };
    // The element's distance from the start of the list is also its position in the row: the
    // fourth column gives 3.
    const int own = int(&AColumn - AColumns.data());
    switch (AColumn.StyleRule) {
        case TCellStyle::RiseFall:
            // By names another column whose sign colours this one, such as a name coloured by its
            // price change; a negative By uses the column's own value.
            return AForm.GetStyle_RiseFall(valueAt(AColumn.By >= 0 ? AColumn.By : own), sttNormal);
        case TCellStyle::RiseFallVs:
            return AForm.GetStyle_RiseFall(valueAt(own), valueAt(AColumn.By), sttNormal);
        case TCellStyle::Custom:
            return AColumn.StyleOf ? AColumn.StyleOf(AForm, *AValues) : nullptr;
        default:
            return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// TColumnDataSource

TColumnDataSource::TColumnDataSource(TGridColumns AColumns, QObject* AParent)
    : TCustomDataSource_JMWV1<TGridRow>(AParent), FColumns(AColumns) {
    // Columns without a caption are not shown but keep their place in the row, where Compute and
    // style rules can read them. Tags count the shown columns from 1: with the captions A, none
    // and C, FShown is {0, 2} and tag 2 leads to list position 2.
    for (size_t i = 0; i < FColumns.size(); ++i) {
        if (!FColumns[i].Caption) continue;
        FShown.push_back(int(i));
        AddColumn(int(FShown.size()), QString::fromUtf8(FColumns[i].Caption));
    }
    // One entry per tag, at tag - 1. A null string means that the caption was not replaced.
    FCaptionsSet.resize(FShown.size());
}

// Null past the last tag is also the end condition of the loops in AddGrid and AddCards.
const TGridColumn* TColumnDataSource::ColumnOfTag(int ATag) const {
    if (ATag < 1 || ATag > int(FShown.size())) return nullptr;
    return &FColumns[size_t(FShown[size_t(ATag - 1)])];
}

// The pointer leads into the stored row, so do not keep it across Fill or SetRows.
const TGridValues* TColumnDataSource::Values(int ARecord) const {
    if (ARecord < 0 || ARecord >= GetRecordCount()) return nullptr;
    return &FRecordList[size_t(ARecord)]->Values;
}

// AIndex is a position in the full column list, not a tag, so columns that are not shown can be
// read too. A missing row or position gives an invalid QVariant.
QVariant TColumnDataSource::Value(int ARecord, int AIndex) const {
    const TGridValues* values = Values(ARecord);
    if (!values || AIndex < 0 || size_t(AIndex) >= values->size()) return {};
    return (*values)[size_t(AIndex)];
}

QString TColumnDataSource::CellText(int ARecord, int ATag) const {
    return DoGetValue(ARecord, ATag).toString();
}

// DataChanged is called once, after the whole text has been parsed.
void TColumnDataSource::Fill(const QString& AText) {
    const TGridColumns columns = FColumns;
    FillData(AText,
             [columns](TGridRow* ARow, const QString& ARowText) { ParseGridRow(columns, ARow, ARowText); });
    DataChanged();
}

// The values are taken as given: nothing is parsed and no Compute runs. Each row must therefore
// carry its values in the order of the full column list, with the computed and uncaptioned ones in
// their places.
void TColumnDataSource::SetRows(const std::vector<TGridValues>& ARows) {
    Clear();
    for (const TGridValues& values : ARows) Add(TGridRow{values});
    DataChanged();
}

// A null ACaption brings back the caption from the column description; an empty one that is not
// null leaves the header blank.
void TColumnDataSource::SetCaption(int ATag, const QString& ACaption) {
    // Two lookups by tag: this class's own keeps the index into FCaptionsSet in range, the base's
    // gives the model column that the header signal needs.
    const int col = ColumnOfTag(ATag) ? TCustomDataSourceBase::ColumnOfTag(ATag) : -1;
    if (col < 0) return;
    FCaptionsSet[size_t(ATag - 1)] = ACaption;
    emit headerDataChanged(Qt::Horizontal, col, col);
}

QVariant TColumnDataSource::DoGetValue(int ARecordIndex, int AColumnTag) const {
    const TGridColumn* c = ColumnOfTag(AColumnTag);
    if (!c || !Values(ARecordIndex)) return {};
    return GridCellText(*c, Value(ARecordIndex, FShown[size_t(AColumnTag - 1)]), ARecordIndex,
                        c->Format == TCellFormat::ListDate ? QolmNow() : 0);
}

// The value before formatting, fetched by turning the tag into a list position through FShown.
// Tables sort by it, so 10 comes after 9 although the text "10.00" would come before "9.00".
QVariant TColumnDataSource::RawValue(const QModelIndex& index) const {
    const int tag = ColumnTag(index.column());
    if (!IsCellIndex(index) || !ColumnOfTag(tag)) return {};
    return Value(index.row(), FShown[size_t(tag - 1)]);
}

QVariant TColumnDataSource::data(const QModelIndex& index, int role) const {
    if (role == ValueRole) return RawValue(index);
    if (role == Qt::TextAlignmentRole) {
        const TGridColumn* c = ColumnOfTag(ColumnTag(index.column()));
        // Only real cells of number columns are aligned here; the others return an invalid value
        // and so keep the view's default.
        return c && IsNumberColumn(*c) && IsCellIndex(index)
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant();
    }
    return TCustomDataSource_JMWV1<TGridRow>::data(index, role);
}

// The base fills the span first, then the two roles that this class answers itself are overwritten
// from data(). A role newly handled in data() must be added to this test too, or asking for
// several roles at once may give a different answer.
void TColumnDataSource::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    TCustomDataSource_JMWV1<TGridRow>::multiData(index, roleDataSpan);
    for (QModelRoleData& d : roleDataSpan)
        if (d.role() == Qt::TextAlignmentRole || d.role() == ValueRole) d.setData(data(index, d.role()));
}

QVariant TColumnDataSource::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const int tag = ColumnTag(section);
        if (ColumnOfTag(tag) && !FCaptionsSet[size_t(tag - 1)].isNull()) return FCaptionsSet[size_t(tag - 1)];
    }
    return TCustomDataSource_JMWV1<TGridRow>::headerData(section, orientation, role);
}

// ---------------------------------------------------------------------------------------------
// TColumnGridForm

TCardViewOptions PanelPaneCardOptions() {
    TCardViewOptions o;
    o.CardAutoWidth = true;
    o.CardBorderWidth = 1;
    o.CardIndent = 0;
    o.SeparatorWidth = 1;
    o.FocusRect = false;
    o.HideSelection = true;
    return o;
}

// Pane cards show bare, centred values. The column still needs a caption in its description, since
// without one it gets no tag and no row.
TCardRow PanelPaneRow(int ATag) {
    TCardRow row;
    row.Tag = ATag;
    row.ShowCaption = false;
    row.Alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    return row;
}

TColumnGridForm::TColumnGridForm(QWidget* AOwner) : TPluginStockFormBase(AOwner) {}

// The sources made by AddGrid and AddCards are children of the form, so QObject deletes them only
// after this body has run.
TColumnGridForm::~TColumnGridForm() {
    // The grids go before their data sources, each forgotten first so that the events of its
    // going find no grid.
    for (TGrid& g : FGrids) {
        QAbstractItemView* view = g.View;
        g.View = nullptr;
        delete view;
    }
}

int TColumnGridForm::AddView(QAbstractItemView* AView, TColumnDataSource* ASource, TGridKind AKind) {
    // The index is taken before the record is appended and is captured by the double-click
    // connection below, so records must not be moved or removed later.
    const int at = GridCount();
    if (AKind == TGridKind::Table) {
        // The table takes the double-click itself (it focuses the row first); off the rows it is
        // nobody's.
        connect(AView, &QAbstractItemView::doubleClicked, this, [this, at](const QModelIndex& AIndex) {
            // RecordIndexRole gives the record in the source, which differs from the view's row
            // once the table is sorted. The signal does not tell which button was used, hence
            // NoButton.
            if (AIndex.isValid())
                DblClick(at, AIndex.data(TCustomDataSourceBase::RecordIndexRole).toInt(), Qt::NoButton);
        });
    } else {
        AView->viewport()->installEventFilter(this);
    }
    // The first grid added supplies the form's main data source.
    if (!DataSource) DataSource = ASource;
    FGrids.push_back({AView, ASource, AKind, nullptr});
    return at;
}

int TColumnGridForm::AddGrid(const QString& AName, TGridColumns AColumns) {
    auto* source = new TColumnDataSource(AColumns, this);
    QTableView* view = NewGridTable(
        this, AName, source, [this](QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
            return GetStyle(Sender, ColIndex, RecordIndex, AStyle);
        });
    // Columns sort by what they hold (numbers as numbers, dates by day), not by their text.
    if (QSortFilterProxyModel* proxy = TTableViewHelper(view).SortProxy())
        proxy->setSortRole(TCustomDataSourceBase::ValueRole);
    const TGridColumn* last = nullptr;
    for (int tag = 1; const TGridColumn* c = source->ColumnOfTag(tag); ++tag) {
        // Tags start at 1 and view columns at 0. A width of 0 leaves the view's default in place.
        if (c->Width > 0) view->setColumnWidth(tag - 1, c->Width);
        last = c;
    }
    // A last column without a width of its own takes the rest of the grid.
    view->horizontalHeader()->setStretchLastSection(last && last->Width == 0);
    return AddView(view, source, TGridKind::Table);
}

int TColumnGridForm::AddCards(const QString& AName, TGridColumns AColumns, TGridKind AKind) {
    auto* source = new TColumnDataSource(AColumns, this);
    auto* view = new TGridCardView(this);
    view->setObjectName(AName);
    std::vector<TCardRow> rows;
    for (int tag = 1; const TGridColumn* c = source->ColumnOfTag(tag); ++tag)
        rows.push_back(AKind == TGridKind::Pane ? PanelPaneRow(tag)
                                                : TCardRow{tag, QString::fromUtf8(c->Caption)});
    // The options and rows are set before the source is attached.
    if (AKind == TGridKind::Pane) view->SetOptions(PanelPaneCardOptions());
    view->SetRows(std::move(rows));
    view->SetDataSource(source);
    view->SetGetStyle([this](QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
        return GetStyle(Sender, ColIndex, RecordIndex, AStyle);
    });
    // Whatever is not a Pane is recorded as Cards. eventFilter passes over Table records, so a
    // card view stored as Table would lose its double-clicks.
    return AddView(view, source, AKind == TGridKind::Pane ? TGridKind::Pane : TGridKind::Cards);
}

// Null when the grid at this index is a card view, just as Cards gives null for a table.
QTableView* TColumnGridForm::Grid(int AIndex) const {
    return qobject_cast<QTableView*>(View(AIndex));
}

TGridCardView* TColumnGridForm::Cards(int AIndex) const {
    return qobject_cast<TGridCardView*>(View(AIndex));
}

void TColumnGridForm::OnDblClick(int AIndex, TDblClickProc AProc) {
    // An index that AddView did not give throws std::out_of_range here, whereas DblClick ignores
    // it. A second call replaces the first action.
    FGrids.at(size_t(AIndex)).DblClick = std::move(AProc);
}

// ARecord is -1 when a card view was hit off its cards, so actions for card views must be ready
// for it; tables do not report such clicks.
void TColumnGridForm::DblClick(int AIndex, int ARecord, Qt::MouseButton AButton) {
    if (AIndex < 0 || AIndex >= GridCount()) return;
    // A copy: the action may close this window.
    const TDblClickProc proc = FGrids[size_t(AIndex)].DblClick;
    if (proc) proc(ARecord, AButton);
}

void TColumnGridForm::SetCellHints(int AIndex) {
    TGrid& g = FGrids.at(size_t(AIndex));
    // Card views are left out, and the flag makes a second call do nothing.
    if (g.Kind != TGridKind::Table || g.CellHints) return;
    g.CellHints = true;
    g.View->viewport()->installEventFilter(this);
}

// Gives the cell's text only when it does not fit. The grid is found by the index's model, so the
// index must come from the view's own model; one from the source behind a sorting proxy finds no
// grid.
QString TColumnGridForm::CellHint(const QModelIndex& AIndex) const {
    const QAbstractItemView* view = nullptr;
    for (const TGrid& g : FGrids)
        if (AIndex.isValid() && g.View && g.View->model() == AIndex.model()) view = g.View;
    if (!view) return QString();
    const QString text = AIndex.data().toString();
    const QRect cell = view->visualRect(AIndex);
    // The item's own margins take a few pixels of the cell.
    const int room = cell.width() - 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    return view->fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

bool TColumnGridForm::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // The event type first: a grid's viewport still sends events while the grid goes.
    if (AEvent->type() == QEvent::ToolTip) {
        for (const TGrid& g : FGrids) {
            if (!g.CellHints || !g.View || AWatched != g.View->viewport()) continue;
            auto* help = static_cast<QHelpEvent*>(AEvent);
            const QString hint = CellHint(g.View->indexAt(help->pos()));
            if (hint.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), hint, g.View->viewport());
            // The event is consumed even without a hint, so the view does not go on to show a
            // tooltip of its own.
            return true;
        }
    }
    if (AEvent->type() != QEvent::MouseButtonDblClick)
        return TPluginStockFormBase::eventFilter(AWatched, AEvent);
    for (int i = 0; i < GridCount(); ++i) {
        QAbstractItemView* view = FGrids[size_t(i)].View;
        // A table's viewport carries this filter too once it has cell hints. Its double-clicks
        // already arrive through the doubleClicked connection, so handling them here would run the
        // action twice.
        if (!view || FGrids[size_t(i)].Kind == TGridKind::Table || AWatched != view->viewport()) continue;
        // Card views take the double-click whole, off the cards too.
        const auto* me = static_cast<const QMouseEvent*>(AEvent);
        const QModelIndex at = view->indexAt(me->position().toPoint());
        // The row serves directly as the record, because AddCards attaches the source without a
        // sorting proxy between.
        DblClick(i, at.isValid() ? at.row() : -1, me->button());
        // Leaves at once: the action may have closed the window, so neither the loop nor the
        // form's members may be used after it.
        return true;
    }
    return TPluginStockFormBase::eventFilter(AWatched, AEvent);
}

// Styles the form itself, then its grids. AGridOptions reaches only the tables; card views are
// given fixed arguments that depend on their kind. A null view fails both casts and is passed
// over.
void TColumnGridForm::Restyle(bool AGridOptions) {
    TPluginBase::InitStyles(this);
    for (const TGrid& g : FGrids) {
        if (QTableView* table = qobject_cast<QTableView*>(g.View))
            TPluginBase::InitStyles(table, AGridOptions);
        else if (auto* cards = qobject_cast<TGridCardView*>(g.View))
            TPluginBase::InitStyles(cards, g.Kind == TGridKind::Pane ? 0 : 1, false);
    }
}

// ColIndex is a column tag and RecordIndex a record of the source, not a sorted row. An unknown
// tag leaves AStyle as the caller set it, while a known column without a style sets it to null.
bool TColumnGridForm::GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) {
    for (const TGrid& g : FGrids) {
        // With a single grid the sender is not compared, so that grid answers whoever asks; with
        // several, Sender must be the view itself.
        if (Sender != g.View && FGrids.size() > 1) continue;
        if (const TGridColumn* c = g.Source->ColumnOfTag(ColIndex))
            AStyle = GridCellStyle(*this, g.Source->Columns(), *c, g.Source->Values(RecordIndex));
        break;
    }
    return true;
}

void TColumnGridForm::DoChangeScrollBarSize() {
    // Zero or less means that no size has been set, and the views keep their own.
    if (FScrollBarSize <= 0) return;
    for (const TGrid& g : FGrids) ChangeScrollBarSize(g.View, FScrollBarSize);
}

// Until this is called LoadConfig and SaveConfig do nothing, so it must come before them. It does
// not load anything itself.
void TColumnGridForm::SetConfigOwner(TModuleHandle AModule, const QString& AVersion) {
    FKeepsLayouts = true;
    FModule = AModule;
    FVersion = AVersion;
}

void TColumnGridForm::LoadConfig() {
    if (!FKeepsLayouts) return;
    // Reaches only the grids added so far, so the layouts are to be loaded after the last AddGrid
    // or AddCards.
    for (const TGrid& g : FGrids) TTableViewHelper(g.View).LoadConfig(FModule, FVersion);
}

void TColumnGridForm::SaveConfig() {
    if (!FKeepsLayouts) return;
    // The destructor sets a view to null before deleting it, so a save during teardown passes over
    // those already gone.
    for (const TGrid& g : FGrids)
        if (g.View) TTableViewHelper(g.View).SaveConfig(FModule, FVersion);
}

// ---------------------------------------------------------------------------------------------

TColumnPaneForm::TColumnPaneForm(QWidget* AOwner) : TColumnGridForm(AOwner) {}
TColumnPaneForm::~TColumnPaneForm() = default;

TColumnTableForm::TColumnTableForm(QWidget* AOwner) : TColumnGridForm(AOwner) {}
TColumnTableForm::~TColumnTableForm() = default;

TColumnDetailForm::TColumnDetailForm(QWidget* AOwner) : TColumnGridForm(AOwner) {}
TColumnDetailForm::~TColumnDetailForm() = default;

TColumnGridForm* ColumnGridFormOf(QObject* AObject) {
    // Null for a null object or one of another class. The cast goes by Qt's meta-object rather
    // than C++ RTTI, so it also works across library boundaries.
    return qobject_cast<TColumnGridForm*>(AObject);
}
