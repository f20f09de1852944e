#pragma once
// The windows of the panel plug-ins: the card pane, the docked table and the docked detail card,
// each with one grid over one data source of the window's row records.
//
// The windows only show rows and report double-clicks; what a double-click does (a command of
// the plug-in, an article) the plug-in sets when it makes the window. Scroll bars are 7 pixels
// thick; the table stores and restores its column layout under the plug-in library that made it.
#include "ColumnGrid.h"
#include "GridCardView.h"
#include "JMWProtocol_V1.h"
#include "PluginBase.h"
#include "cxGridExt.h"

#include <QString>
#include <array>
#include <functional>
#include <vector>

class QEvent;
class QTableView;

// A data source of row records whose cells a function answers by record and column tag.
template <class TRec>
class TPanelDataSource : public TCustomDataSource_JMWV1<TRec> {
public:
    using TValueProc = std::function<QVariant(const TRec& ARec, int ATag)>;
    explicit TPanelDataSource(TValueProc AValue, QObject* parent = nullptr)
        : TCustomDataSource_JMWV1<TRec>(parent), FValue(std::move(AValue)) {}
    QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override {
        if (ARecordIndex < 0 || ARecordIndex >= this->GetRecordCount() || !FValue) return {};
        return FValue(*this->FRecordList[static_cast<size_t>(ARecordIndex)], AColumnTag);
    }
    // The record itself (no copy); ARecordIndex must be in range.
    const TRec& Record(int ARecordIndex) const {
        return *this->FRecordList.at(static_cast<size_t>(ARecordIndex));
    }

private:
    TValueProc FValue;
};

// What every panel window shares: the style table (used unless switched off), the cell styles
// by a function, the thin scroll bars and the double-click report by record index.
class TPanelFormBase : public TPluginStockFormBase {
    Q_OBJECT
public:
    explicit TPanelFormBase(QWidget* AOwner = nullptr);
    ~TPanelFormBase() override;

    // Windows that take their styles by name have no style table to fill.
    bool UsesStyleTable() const { return FUsesStyleTable; }
    void SetUsesStyleTable(bool AValue) { FUsesStyleTable = AValue; }

    // Cell styles: AStyle starts null; a null answer leaves the grid's own look.
    using TCellStyleProc = std::function<TGridStyle*(int ATag, int ARecordIndex)>;
    void SetCellStyle(TCellStyleProc AProc) { FCellStyle = std::move(AProc); }
    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;

    // Double-click on a record (its index in the data source).
    std::function<void(int ARecordIndex)> OnRecordDblClick;

    // The grid of the window.
    virtual QAbstractItemView* GridView() const = 0;
    // ASource in the window's grid; it is also the form's data source.
    void SetDataSource(TCustomDataSourceBase* ASource);
    void DoChangeScrollBarSize() override;

protected:
    void FillWithGrid(QWidget* AGrid);
    void ReportDblClick(int ARecordIndex);

private:
    bool FUsesStyleTable = true;
    TCellStyleProc FCellStyle;
};

// The pane (the host docks it as the plug-in's grid window): one card view filling the window, one card per
// record, rows without captions, values centred, no selection or editing; cards as wide as the pane, 1-pixel
// border and separator, no indents.
class TPanelGridForm : public TPanelFormBase, public IPluginGrid {
    Q_OBJECT
public:
    explicit TPanelGridForm(QWidget* AOwner = nullptr);
    ~TPanelGridForm() override;

    // One caption-less centred row per tag, each on its own line.
    void SetPaneRows(const std::vector<int>& ATags);
    QAbstractItemView* GridView() const override;

    TGridCardView* cvCards = nullptr;
};

// A docked table: one table view filling the window, no editing, no vertical header, rows
// selected whole; sorting by header click as the table helper gives it.
class TPanelTableForm : public TPanelFormBase, public IPluginTable {
    Q_OBJECT
public:
    explicit TPanelTableForm(QWidget* AOwner = nullptr);
    ~TPanelTableForm() override;

    QAbstractItemView* GridView() const override;
    // The record of the focused row, -1 when none.
    int FocusedRecord() const;

    // The column layout is kept per plug-in library (the module of AModuleAnchor, any address
    // inside it) and plug-in version.
    void SetConfigOwner(const void* AModuleAnchor, const QString& AVersion);
    void LoadConfig() override;
    void SaveConfig() override;

    QTableView* tvTable = nullptr;

private:
    const void* FModuleAnchor = nullptr;
    QString FVersion = QStringLiteral("1.0");
};

// A docked detail card: one card view with row captions, no scroll bars.
class TPanelDetailForm : public TPanelFormBase, public IPluginDetail {
    Q_OBJECT
public:
    explicit TPanelDetailForm(QWidget* AOwner = nullptr);
    ~TPanelDetailForm() override;

    QAbstractItemView* GridView() const override;

    TGridCardView* cvCards = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Pieces of the panel windows built from column tables (ColumnGrid.h).

// Scroll bars of the panel windows are this thick.
inline constexpr int C_PANEL_SCROLL_BAR = 7;
// The grey text of the information panes: the data module's text style "灰Song".
TGridStyle* PanelGreyStyle();
// A docked table of a panel: 20-pixel rows.
void SetPanelTableLook(QTableView* AView);
// The pane of three caption-less title rows over the reply fields ID, Tit1, Tit2 and Tit3; the ID
// (table index 0, not shown) says what a card opens.
extern const std::array<TGridColumn, 4> C_PanelTitleCards;
