#pragma once
// The key wizard ("键盘精灵"): letters and digits typed into any window of the program open a
// small list of the codes of both markets, filtered by what was typed (the market prefix and
// code, or the pinyin initials of the name); Enter hands the chosen stock on. An
// application-wide event filter does the routing and also sends the arrow keys to the chart
// window.
#include <QLineEdit>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class TStockCodeList;
class IPluginKeyWizzard;

// The code list filtered by a typed text: a row passes when its "SH"/"SZ" + code or its pinyin
// initials contain the text, without regard to case. The text is a plain substring, never a
// pattern: "%", "_", "*" and "?" match only themselves.
class TKeyWizzardFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TKeyWizzardFilter(QObject* AParent = nullptr);
    void SetCodeList(TStockCodeList* AList);
    void SetFilterText(const QString& AText);
    QString FilterText() const { return FText; }

protected:
    bool filterAcceptsRow(int ASourceRow, const QModelIndex& ASourceParent) const override;

private:
    TStockCodeList* FList = nullptr;
    QByteArray FText;  // upper-cased
};

class TfmKeyWizzard : public QWidget {
    Q_OBJECT
public:
    // Creates G_StockCodeList when there is none yet (and frees it again when it made it).
    explicit TfmKeyWizzard(QWidget* AParent = nullptr);
    ~TfmKeyWizzard() override;

    // The main window the wizard opens in the lower right corner of.
    void SetMainWindow(QWidget* AMainWindow) { FMainWindow = AMainWindow; }
    // After the first login: the list shows the code tables as they are now.
    void InitData();
    // Visible: appends AStr to the typed text; hidden: the typed text becomes AStr and the
    // wizard shows.
    void SetKeyStr(const QString& AStr);
    // Removes the last typed character; a one-character entry closes the wizard instead.
    void Backspace();
    // The focused row handed on (StrToKey), then the wizard hides. False without a row.
    bool ChooseFocused();
    // Market of the focused row: 1 Shanghai, 2 Shenzhen; 0 without a row.
    int FocusedMarket() const;
    std::string FocusedCode() const;

    QLineEdit* Edit() const { return edt1; }
    QTableView* Grid() const { return grd; }
    TKeyWizzardFilter* Filter() const { return FFilter; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;
    bool event(QEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void EditChanged(const QString& AText);

    QLineEdit* edt1;
    QTableView* grd;
    TKeyWizzardFilter* FFilter;
    QPointer<QWidget> FMainWindow;
    TStockCodeList* FOwnList = nullptr;
};

// The one wizard of the program; null until the main program creates it.
extern TfmKeyWizzard* fmKeyWizzard;

// Where a choice goes when no search-bar plug-in takes it: the main program shows the stock in
// its chart window. Without either the choice is logged as lost.
using TShowStockHandler = std::function<void(const std::string& ACode, uint8_t AMarket)>;
void SetKeyWizzardStockHandler(TShowStockHandler AHandler);

// Hands a chosen stock (code without market prefix, GBK; market 1 Shanghai, 2 Shenzhen) to the
// window that opened the wizard (answer 1), else to the search bar or the chart window. Only
// while the wizard is visible. True when someone took it.
bool StrToKey(const std::string& ACode, int AMarket);

// The application-wide key filter.
class TKeyWizzardHook : public QObject {
    Q_OBJECT
public:
    explicit TKeyWizzardHook(QObject* AParent = nullptr);
    ~TKeyWizzardHook() override;

    // The chart window that receives the arrow keys; the default asks the chart plug-in
    // ("TPluginBrindle", command 0) for its window. Null: the keys go their normal way.
    using TChartWindow = std::function<QWidget*()>;
    void SetChartWindow(TChartWindow AFunc) { FChartWindow = std::move(AFunc); }

    // The window whose interface answers for the wizard: the focused widget or one of its
    // parents offering IPluginKeyWizzard, else the active window when it does.
    static QWidget* KeyWizzardTarget();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    QWidget* ChartWindow();
    void TakeTarget();

    TChartWindow FChartWindow;
    bool FRouting = false;
};
