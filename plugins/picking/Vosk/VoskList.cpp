/*
 * Takes a stock code, sends its quote request and spreads the rest of the diagnosis over plug-in
 * commands, then lays out the score and remark it is given. SetCode and the button both lead to
 * Diagnose, which fixes Market and Code before anything goes out; SetCodeOnly sets them without
 * sending. ShowScore and ShowRemark just display their argument and share the result label, so the
 * later call wins there. Opening the window already sends two index requests. Widgets hold Unicode
 * text, while plug-in commands take GBK bytes.
 */
#include "VoskList.h"

#include "FeaturePlugin.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "JMW_Protocol_V2_Requests.h"
#include "RequestText.h"
#include "gbkText.h"
#include "stkDayFiles.h"
#include "stkFiles.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>
#include <array>

TfmVoskList* fmVoskList = nullptr;

namespace {

constexpr TjmwPackageOptions kOptions = 3;  // compress and encipher
const char* const kDiagnoser = "TPluginVosk";

// Null for a market other than these two, so callers test the result before use.
TClientFileManater* storeOf(uint8_t AMarket) {
    TGlobalState& g = Global();
    return AMarket == MARKET_SH ? g.G_FileManager_SH : AMarket == MARKET_SZ ? g.G_FileManager_SZ : nullptr;
}

// ABuild writes a packet into the 512-byte buffer and returns its length. A packet that cannot be
// built or sent ends as a log line and no exception, so the caller's next steps still run.
template <class Build>
void sendPacket(const char* AWhat, Build&& ABuild) {
    std::array<uint8_t, 512> buff{};
    try {
        const uint32_t len = ABuild(std::span<uint8_t>(buff));
        if (!SendData(buff.data(), len))
            FrameworkLog(std::string("diagnosis: ") + AWhat + " not sent: no connection");
    } catch (const std::exception& e) {
        FrameworkLog(std::string("diagnosis: ") + AWhat + " not built: " + e.what());
    }
}

QLabel* label(QWidget* AParent, const char* AName, const QColor& AColor, int APixels, bool ABold = false) {
    auto* l = new QLabel(AParent);
    l->setObjectName(QString::fromLatin1(AName));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, AColor);
    l->setPalette(p);
    QFont f = l->font();
    // A size of 0 or less keeps the size inherited from the parent; setPixelSize accepts positive
    // values only.
    if (APixels > 0) f.setPixelSize(APixels);
    f.setBold(ABold);
    l->setFont(f);
    return l;
}

// Each entry becomes one line of the notice. Adjacent literals with no comma between them join
// into a single entry, so a comma added or lost there changes the line breaks.
const char* const kNotice[] = {
    "诊股器使用风险揭示：",
    "本公司承诺提供专业服务，不承诺投资者获取投资收益，也不与投资者约定分享投资收益或分担投资损失。市场有风险"
    "，投资需谨慎。",
    "",
    "诊股器使用口诀：",
    "1、大盘弱势，需严控仓位，谨慎操作。           2、分值连续多日高于90分股票，不宜盲目追高。",
    "3、分值连续多日低于50分股票，不宜盲目割肉。   "
    "4、龙虎池和潜力池股票，应结合量能关系综合评估，谨慎操作。 ",
};

}  // namespace

// The bytes belong to the returned array, so a caller passing data() to a command must keep the
// array alive during the call.
QByteArray VoskCommandCode(const QString& ACode) {
    return QByteArray::fromStdString(platform::utf8ToGbk(ACode.toStdString()));
}

TfmVoskList::TfmVoskList(QWidget* AOwner) : TPluginStockFormBase(AOwner) {
    setObjectName(QStringLiteral("fmVoskList"));
    setWindowTitle(QString::fromUtf8("云端诊股器"));
    QFont font(QString::fromUtf8("宋体"));
    font.setPixelSize(12);
    setFont(font);
    resize(1276, 1060);

    FScroll = new QScrollArea(this);
    FScroll->setFrameShape(QFrame::NoFrame);
    FClient = new QWidget;
    FClient->setObjectName(QStringLiteral("VoskClient"));
    // The fixed size lets the children use absolute coordinates; a smaller window scrolls over the
    // area instead of rearranging it.
    FClient->setFixedSize(1276, 1060);
    FClient->setAutoFillBackground(true);
    QPalette bg = FClient->palette();
    bg.setColor(QPalette::Window, QColor(128, 128, 64));
    FClient->setPalette(bg);
    // The scroll area takes ownership here, which is why the client widget was made without a
    // parent.
    FScroll->setWidget(FClient);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FScroll);

    cxRichEdit1 = new QTextEdit(FClient);
    cxRichEdit1->setObjectName(QStringLiteral("cxRichEdit1"));
    cxRichEdit1->setReadOnly(true);
    cxRichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette np = cxRichEdit1->palette();
    np.setColor(QPalette::Base, QColor(32, 32, 32));
    np.setColor(QPalette::Text, Qt::white);
    cxRichEdit1->setPalette(np);
    QStringList notice;
    for (const char* line : kNotice) notice << QString::fromUtf8(line);
    cxRichEdit1->setPlainText(notice.join(QLatin1Char('\n')));
    cxRichEdit1->setGeometry(0, 0, 1276, 45);

    lbl2 = label(FClient, "lbl2", Qt::yellow, 16);
    lbl2->setText(QString::fromUtf8("请输入代码:"));
    lbl2->move(8, 56);
    lbl2->adjustSize();

    edt1 = new QLineEdit(FClient);
    edt1->setObjectName(QStringLiteral("edt1"));
    // Typing does not change the box, since its text is set by code, but a read-only box still
    // takes the focus that eventFilter waits for.
    edt1->setReadOnly(true);
    QFont ef = edt1->font();
    ef.setPixelSize(16);
    edt1->setFont(ef);
    // Six digits of 16 pixels need the box's whole width: no inner margins.
    edt1->setTextMargins(0, 0, 0, 0);
    edt1->setGeometry(101, 55, 64, 22);
    edt1->installEventFilter(this);

    btn1 = new QPushButton(QString::fromUtf8("诊断个股"), FClient);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setGeometry(167, 51, 75, 25);
    QPalette bp = btn1->palette();
    bp.setColor(QPalette::ButtonText, Qt::yellow);
    bp.setColor(QPalette::Button, QColor(64, 64, 32));
    btn1->setPalette(bp);
    connect(btn1, &QPushButton::clicked, this, &TfmVoskList::Diagnose);

    lblName = label(FClient, "lblName", Qt::yellow, 16, true);
    lblName->move(248, 57);
    lblInfo = label(FClient, "lblInfo", Qt::yellow, 16);
    lblInfo->move(339, 56);
    // This label and the four after it get no position here; ShowScore places them once their
    // texts, and so their widths, are known.
    lblSco = label(FClient, "lblSco", Qt::yellow, 24);
    lblInfo2 = label(FClient, "lblInfo2", Qt::yellow, 16);
    lblOrd = label(FClient, "lblOrd", Qt::yellow, 24);
    lblInfo3 = label(FClient, "lblInfo3", Qt::yellow, 16);
    lbl1 = label(FClient, "lbl1", Qt::yellow, 16);
    lblRslt = label(FClient, "lblRslt", Qt::white, 16);
    lblRslt->move(662, 80);

    AskIndex();
}

TfmVoskList::~TfmVoskList() = default;

void TfmVoskList::AskIndex() {
    const std::string index = "000001";
    sendPacket("index quote", [&](std::span<uint8_t> b) {
        // The market is given outright because VoskMarketOf would answer 2 for "000001".
        return TjmwPackFromClient::SingleHQ(b, MARKET_SH, index, kOptions);
    });
    // The server then sends only the days the local file lacks.
    TstkDataHeaderFull head{};
    bool known = false;
    // With no store, no day file or a failed read, known stays false and the request carries 0 for
    // both count and last date.
    if (TClientFileManater* sh = storeOf(MARKET_SH); sh && sh->Day()) {
        try {
            known = sh->Day()->ReadFile(index, head);
        } catch (const std::exception&) {
            known = false;  // an unreadable file: the whole history is asked for
        }
    }
    const uint32_t count = known ? uint32_t(head.Count) : 0, last = known ? uint32_t(head.Date) : 0;
    sendPacket("index day bars", [&](std::span<uint8_t> b) {
        return TjmwPackFromClient::DayData(b, MARKET_SH, index, count, last, kOptions);
    });
}

QString TfmVoskList::CodeBoxCode() const {
    // The argument has a quote in front of the six digits, and mid(1, 6) takes the digits out: "
    // 600000 " in the box gives "600000".
    const std::optional<QString> quoted = StockCodeRequestArg(edt1->text());
    return quoted ? quoted->mid(1, 6) : QString();
}

void TfmVoskList::Diagnose() {
    // Only a six-digit code goes on: it ends up inside a procedure call on the server.
    const QString code = CodeBoxCode();
    if (code.isEmpty()) return;
    // Both fields are set before any command goes out, so a call that reaches back into this
    // window finds the new stock.
    Market = uint8_t(VoskMarketOf(code));
    Code = code;
    // Six digits are the same bytes in UTF-8 and GBK, so no conversion is needed.
    const std::string gbk = code.toStdString();
    sendPacket("quote",
               [&](std::span<uint8_t> b) { return TjmwPackFromClient::SingleHQ(b, Market, gbk, kOptions); });

    // One array serves all the commands below and has to outlive the last of them.
    QByteArray arg = VoskCommandCode(code);
    CallPluginCmd(QStringLiteral("TPluginBrindle"), 2, arg.data(), Market);
    CallPluginCmd(QStringLiteral("TPluginBrindle"), 3, arg.data(), Market);

    if (TClientFileManater* store = storeOf(Market); store && store->CodeName()) {
        TBufferFile_CodeNameEx& names = *store->CodeName();
        TstkCodeNameEx rec;
        bool found = false;
        {
            // The lock covers just the lookup. The record is copied into rec, so the label can be
            // updated after the lock is released.
            TReadLock<TBufferFile_CodeNameEx> lock(names);
            found = names.ReadRecordBufferByCode(gbk, &rec, sizeof rec);
        }
        if (found)
            lblName->setText(QString::fromStdString(platform::gbkToUtf8(rec.Name.ToString())).trimmed() +
                             QString::fromUtf8("："));
        lblName->adjustSize();
    }

    // The score is asked for before the pool remark because both end in lblRslt, and the remark is
    // meant to replace the general commentary.
    CallPluginCmd(QString::fromLatin1(kDiagnoser), C_CMD_DIAG_SCORE, arg.data(), Market);

    int held = CallPluginCmd(QStringLiteral("TPluginMibbet"), C_CMD_POOL_HAS, arg.data(), Market);
    // The second plug-in is asked only when the first gives no positive answer, so one remark at
    // most is requested.
    if (held <= 0) held = CallPluginCmd(QStringLiteral("TPluginDrune"), C_CMD_POOL_HAS, arg.data(), Market);
    // A failed call answers a negative code, which is no "held".
    if (held > 0) CallPluginCmd(QString::fromLatin1(kDiagnoser), C_CMD_DIAG_PICKED, arg.data(), Market);
}

void TfmVoskList::SetBoxText(const QString& AText) {
    edt1->setText(AText);
}

void TfmVoskList::ShowRemark(const QString& ARemark) {
    lblRslt->setText(QString::fromUtf8("您的股票") + ARemark);
    lblRslt->adjustSize();
}

void TfmVoskList::SetCodeOnly(const QString& ACode) {
    edt1->setText(ACode);
    // Trimmed because the market depends on the first character: " 600000" would otherwise count
    // as market 2. Text that is not a six-digit code leaves Code empty.
    Market = uint8_t(VoskMarketOf(ACode.trimmed()));
    Code = CodeBoxCode();
}

void TfmVoskList::ShowScore(const TVoskScore& S) {
    lblSco->setText(VoskScoreText(S.Score));
    lblOrd->setText(QString::number(S.Rank));
    lblInfo->setText(QString::fromUtf8("得分为"));
    lblInfo2->setText(QString::fromUtf8("分，当前排名"));
    lblInfo3->setText(QString::fromUtf8("名。"));
    lbl1->setText(VoskCompareLine(S));
    // One line from lblInfo on, each label 2 pixels after the one before; the large figures sit
    // on the same base line as the text around them.
    QLabel* line[] = {lblInfo, lblSco, lblInfo2, lblOrd, lblInfo3, lbl1};
    int x = lblInfo->x();
    // The line hangs on lblInfo's own position, which the loop leaves where it was, so repeated
    // scores do not drift. If lblInfo has y 56 and ascent 14, the base line is 70, and a large
    // label with ascent 21 goes to y 49.
    const int baseline = lblInfo->y() + lblInfo->fontMetrics().ascent();
    for (QLabel* l : line) {
        // The size must follow the new text before width() is used for the next label's x.
        l->adjustSize();
        l->move(x, baseline - l->fontMetrics().ascent());
        x += l->width() + 2;
    }
    lblRslt->setText(QString::fromUtf8("您的股票") +
                     GetTextResult(edt1->text(), float(S.Score), S.Score > S.PrevScore));
    lblRslt->adjustSize();
}

int TfmVoskList::HandleKeyWizzard() {
    // Answers 1 only while the box really has the focus; FocusEdt alone is not enough, as it stays
    // set after the focus has moved on.
    return FocusEdt && FocusEdt->hasFocus() ? 1 : 0;
}

// The market argument is unused: Diagnose derives the market from the code.
void TfmVoskList::SetCode(const std::string& ACode, uint8_t) {
    const QString code = QString::fromStdString(platform::gbkToUtf8(ACode));
    if (FocusEdt) FocusEdt->setText(code);
    // Set even when no box has had the focus yet, because Diagnose reads the code from edt1.
    edt1->setText(code);
    Diagnose();
}

QPoint TfmVoskList::GetPos() {
    // Before the box has first had the focus there is nothing to place the wizard by, so the
    // screen origin is returned.
    if (!FocusEdt) return QPoint(0, 0);
    // Just under the top edge of the box, so the wizard covers the box's own line.
    return FocusEdt->mapToGlobal(QPoint(0, 5));
}

bool TfmVoskList::eventFilter(QObject* AObject, QEvent* AEvent) {
    // Only remembers the box; the event still goes on to the base class and the box handles its
    // focus as usual.
    if (AObject == edt1 && AEvent->type() == QEvent::FocusIn) FocusEdt = edt1;
    return TPluginStockFormBase::eventFilter(AObject, AEvent);
}
