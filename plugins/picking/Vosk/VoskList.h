#pragma once
// The diagnosis window: a code comes in through the key wizard (or from another plug-in), and
// the window diagnoses it: the stock's quote and chart, its name, its score and rank with the
// change against the previous day and a one-line commentary, and the remark of a pool that
// holds it. A fixed risk notice stands at its head.
#include "PluginBase.h"
#include "VoskCore.h"

#include <QByteArray>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTextEdit;

class TfmVoskList : public TPluginStockFormBase, public IPluginKeyWizzard, public IPluginMDIChild {
    Q_OBJECT
public:
    explicit TfmVoskList(QWidget* AOwner = nullptr);
    ~TfmVoskList() override;

    // The diagnose button: nothing for a code box that holds no six-digit code.
    void Diagnose();
    // Shows a score reply's first record; the history entry is the plug-in's.
    void ShowScore(const TVoskScore& AScore);
    // The code box's text as a request may carry it: six digits, or empty.
    QString CodeBoxCode() const;
    void SetBoxText(const QString& AText);
    // The result line with the remark of the pool that holds the stock.
    void ShowRemark(const QString& ARemark);
    // Sets the code box and the market by the code (what the picker's "score only" asks for).
    void SetCodeOnly(const QString& ACode);

    // IPluginKeyWizzard
    int HandleKeyWizzard() override;
    void SetCode(const std::string& ACode, uint8_t AMarket) override;
    QPoint GetPos() override;

    uint8_t Market = 0;  // 1 Shanghai, 2 Shenzhen: of the stock last diagnosed
    QString Code;        // the code last diagnosed
    QPointer<QLineEdit> FocusEdt;

    QScrollArea* FScroll = nullptr;
    QWidget* FClient = nullptr;  // the 1276 x 1060 area that scrolls
    QTextEdit* cxRichEdit1 = nullptr;
    QLabel* lbl2 = nullptr;
    QLineEdit* edt1 = nullptr;
    QPushButton* btn1 = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblSco = nullptr;
    QLabel* lblInfo2 = nullptr;
    QLabel* lblOrd = nullptr;
    QLabel* lblInfo3 = nullptr;
    QLabel* lbl1 = nullptr;
    QLabel* lblRslt = nullptr;

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    // The quote and the day bars of the Shanghai index, which the chart and the quote panels
    // start from.
    void AskIndex();
};

// The open diagnosis window; null while it is closed.
extern TfmVoskList* fmVoskList;

// A code as the zero-terminated 8-bit text the plug-in commands take.
QByteArray VoskCommandCode(const QString& ACode);
