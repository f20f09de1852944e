#pragma once
// The windows of TPluginKessa: ten grid windows built from their column tables (five with a query
// panel for a day or a stock code), and the web-page windows.
#include "KessaTables.h"
#include "WebFormBase.h"

#include <functional>

class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWebEngineView;

// How a window asks the plug-in: CallCmd(kind, AData, ALen) with a code as zero-terminated 8-bit
// text and ALen 0, or a date-time value and ALen 1. Set by the plug-in while it is loaded.
using TKessaAsk = std::function<void(int AKind, void* AData, int ALen)>;
void SetKessaAsk(TKessaAsk AAsk);

class TfmKessaGrid : public TColumnGridForm, public IPluginKeyWizzard {
    Q_OBJECT
public:
    TfmKessaGrid(int AWindow, QWidget* AOwner);
    ~TfmKessaGrid() override;
    int Window() const { return FWindow; }
    const TKessaGridKind& Kind() const { return C_KessaGrids[FWindow]; }
    // The grid that shows the replies of request kind AKind; nullptr when none here.
    TColumnDataSource* SourceOfKind(int AKind) const;

    // The query panel (hidden until something shows it).
    QGroupBox* cxgrpbx1 = nullptr;
    QRadioButton* rb1 = nullptr;  // 按日期查询 (none in a code-only panel)
    QRadioButton* rb2 = nullptr;  // 按代码查询 (none in a code-only panel)
    QLineEdit* edt1 = nullptr;
    QDateEdit* edtDate1 = nullptr;  // none in a code-only panel
    QPushButton* btn1 = nullptr;
    // What "查询" does: the date or code query of the chosen button; both grids' code query in a
    // code-only panel.
    void Query();
    // A double-click on a report row opens its page in the shared web window.
    void OpenReport(int ARecordIndex);

    // IPluginKeyWizzard
    int HandleKeyWizzard() override;
    void SetCode(const std::string& ACode, uint8_t AMarket) override;
    QPoint GetPos() override;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void BuildPanel();
    int FWindow;
};

template <int N>
class TfmKessaGridOf : public TfmKessaGrid {
public:
    explicit TfmKessaGridOf(QWidget* AOwner = nullptr) : TfmKessaGrid(N, AOwner) {}
};

// A web-page window of the menu (or an empty window of the same size): a plug-in form holding one
// browser. Pages of the information site are shown as they are; requests to open new windows are
// refused (the browser's default).
class TfmKessaWeb : public TPluginForm, public IPluginKeyWizzard {
    Q_OBJECT
public:
    TfmKessaWeb(int AWindow, QWidget* AOwner);
    ~TfmKessaWeb() override;
    int Window() const { return FWindow; }
    void Browse(const QUrl& AUrl);
    QWebEngineView* Browser() const { return wb1; }

    int HandleKeyWizzard() override { return C_KessaWebs[FWindow].NoKeyWizard ? 2 : 0; }
    void SetCode(const std::string&, uint8_t) override {}
    QPoint GetPos() override { return QPoint(); }

    QWebEngineView* wb1 = nullptr;

private:
    int FWindow;
};

template <int N>
class TfmKessaWebOf : public TfmKessaWeb {
public:
    explicit TfmKessaWebOf(QWidget* AOwner = nullptr) : TfmKessaWeb(N, AOwner) {}
};

// The open windows; null while closed.
extern TfmKessaGrid* KessaGridForms[C_KESSA_GRIDS];
extern TfmKessaWeb* KessaWebForms[C_KESSA_WEBS];
