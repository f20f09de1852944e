#pragma once
// The windows of TPluginTobbin: the pane (a card per stock on a rising run) and the list
// window with eight tabs of strong and weak stocks. Every list is one reply of the anomalies
// procedure; which command fills which tab is fixed by the table below.
#include "FeaturePlugin.h"

#include <QString>
#include <array>

class QTabBar;
class QTableView;
class QStackedWidget;
class TGridCardView;

struct TTobbinRec {
    int TypeID = 0;
    QString Code, Name;
    int Days = 0;  // length of the run; negative for falling runs
    double LastPrice = 0;
    double RiseRange = 0;  // change in percent
};

void TobbinParseRow(TTobbinRec* ARow, const QString& ARowText);

// One tab of the list window.
struct TTobbinTab {
    const char* Caption;
    int Command;  // the plug-in command that asks for (and whose reply fills) this tab
    int List;     // the list number in the request text
    bool ShowDays;
    bool AbsoluteDays;  // falling runs show how many days, without the sign
};
constexpr int C_TOBBIN_TABS = 8;
extern const std::array<TTobbinTab, C_TOBBIN_TABS> C_TobbinTabs;

constexpr int C_TOBBIN_CMD_PANE = 0;
// The request text of a command (0 the pane, 1..8 the tabs); empty for any other.
QString TobbinRequest(int ACmd);
// The tab a command's reply fills; -1 for the pane and unknown commands.
int TobbinTabOfCommand(int ACmd);

// Field numbers the lists answer.
enum : int { tagTobbinCode = 1, tagTobbinName, tagTobbinDays, tagTobbinPrice, tagTobbinRise };

class TTobbinDataSource : public TCustomDataSource_JMWV1<TTobbinRec> {
public:
    // APane: the pane's cards (days as "n连涨"); otherwise a list, with days as a plain number
    // (absolute with AAbsoluteDays) and prices as "0.00".
    TTobbinDataSource(bool APane, bool AAbsoluteDays, QObject* AParent);
    QVariant DoGetValue(int ARecordIndex, int AColumnTag) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;

private:
    bool FPane, FAbsoluteDays;
};

class TfmTobbin : public TPluginForm, public IPluginGrid {
    Q_OBJECT
public:
    explicit TfmTobbin(QWidget* AOwner = nullptr);
    ~TfmTobbin() override;

    TTobbinDataSource* ds = nullptr;
    TGridCardView* grdcvgrd1CardView1 = nullptr;
    void DoChangeScrollBarSize() override;
};

class TfmTobbinListForm : public TPluginStockFormBase {
    Q_OBJECT
public:
    explicit TfmTobbinListForm(QWidget* AOwner = nullptr);
    ~TfmTobbinListForm() override;

    // The list and view of a tab (in tab order).
    std::array<TTobbinDataSource*, C_TOBBIN_TABS> Lists{};
    std::array<QTableView*, C_TOBBIN_TABS> Views{};
    QTabBar* Tabs = nullptr;

    bool GetStyle(QObject* Sender, int ColIndex, int RecordIndex, TGridStyle*& AStyle) override;
    void DoChangeScrollBarSize() override;

private:
    QStackedWidget* FPages = nullptr;
};

extern TfmTobbinListForm* fmTobbinListForm;

// Runs a command of the plug-in's instance (pane double-click, tab change); nothing while the
// plug-in is gone.
void TobbinCallCmd(int ACmd);
