/*
 * Edits the proxy settings and can try them out before they are kept. LoadFromGlobal copies global
 * state into the fields, and Accept writes them back only after the port check. TestConnection
 * puts the same fields on TestClient's own proxy, so a test leaves global state alone. A running
 * test ends through connect, proxy error, socket error or the timer; all four meet in EndTest,
 * where the first one wins because it clears FTesting. UpdateVisibility runs on each change of
 * kind or of the login tick.
 */
#include "ufmProxyConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "AppHost.h"
#include "Global.h"
#include "gbkText.h"
#include "socketClient.h"

namespace {
// Global state and the proxy object hold GBK bytes while the widgets hold Unicode, so text passes
// through this pair in both directions.
QString fromGbk(const std::string& s) {
    return QString::fromStdString(platform::gbkToUtf8(s));
}
std::string toGbk(const QString& s) {
    return platform::utf8ToGbk(s.toStdString());
}
// Decides whether the login tick is offered at all; the two Socks4 kinds show no user or password
// fields.
bool kindHasLogin(int AKind) {
    return AKind == TProxy::ptHTTP11 || AKind == TProxy::ptSocks5;
}
}  // namespace

TfmProxyConfig::TfmProxyConfig(QWidget* AOwner) : QDialog(AOwner) {
    setObjectName(QStringLiteral("fmProxyConfig"));
    setWindowTitle(QString::fromUtf8("网络设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(421, 253);

    cmb1 = new QComboBox(this);
    cmb1->setObjectName(QStringLiteral("cmb1"));
    // The position in this list is the proxy kind: it is cast to TProxyType for a test and stored
    // as G_ProxyType. The entries must therefore keep the order of that enum, with no proxy at 0.
    cmb1->addItems({QString::fromUtf8("不使用代理"), QStringLiteral("HTTP/1.1"), QStringLiteral("Socks4"),
                    QStringLiteral("Socks4A"), QStringLiteral("Socks5")});
    edtAddr = new QLineEdit(this);
    edtAddr->setObjectName(QStringLiteral("edtAddr"));
    edtPort = new QLineEdit(this);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    // Limits typing to five digits, which still lets 70000 or an empty field through; PortValue
    // checks the range.
    edtPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edtPort));
    chk1 = new QCheckBox(QString::fromUtf8("用户验证"), this);
    chk1->setObjectName(QStringLiteral("chk1"));
    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtPswd = new QLineEdit(this);
    edtPswd->setObjectName(QStringLiteral("edtPswd"));
    edtPswd->setEchoMode(QLineEdit::Password);
    btn3 = new QPushButton(QString::fromUtf8("测试连接"), this);
    btn3->setObjectName(QStringLiteral("btn3"));
    btn1 = new QPushButton(QString::fromUtf8("确定"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setDefault(true);
    btn2 = new QPushButton(QString::fromUtf8("取消"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    lblKind = new QLabel(QString::fromUtf8("类型"), this);
    lblAddr = new QLabel(QString::fromUtf8("地址"), this);
    lblPort = new QLabel(QString::fromUtf8("端口"), this);
    lblUser = new QLabel(QString::fromUtf8("用户名"), this);
    lblPswd = new QLabel(QString::fromUtf8("密码"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(lblKind, 0, 0);
    grid->addWidget(cmb1, 0, 1, 1, 3);
    grid->addWidget(lblAddr, 1, 0);
    grid->addWidget(edtAddr, 1, 1);
    grid->addWidget(lblPort, 1, 2);
    grid->addWidget(edtPort, 1, 3);
    grid->addWidget(chk1, 2, 1, 1, 3);
    grid->addWidget(lblUser, 3, 0);
    grid->addWidget(edtUser, 3, 1, 1, 3);
    grid->addWidget(lblPswd, 4, 0);
    grid->addWidget(edtPswd, 4, 1, 1, 3);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn3);
    buttons->addStretch();
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addStretch();
    outer->addLayout(buttons);

    TestClient = new TSocketClientEx(this);
    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmr1->setSingleShot(true);
    tmr1->setInterval(TestTimeout);
    connect(tmr1, &QTimer::timeout, this, [this] {
        TestClient->Disconnect();
        EndTest(QString::fromUtf8("连接超时"), false);
    });
    TestClient->SetOnConnect([this](TSocketClient*) {
        TestClient->Disconnect();
        EndTest(QString::fromUtf8("连接成功"), true);
    });
    TestClient->SetOnProxyError([this](TSocketClient*, TProxy::TProxyState, const QString& text) {
        EndTest(QString::fromUtf8("连接失败：") + text, false);
    });
    // A refused connection or an unknown host is known at once: no point in waiting for the timer.
    TestClient->SetOnSocketError([this](TSocketClient*, int) {
        // Read before Disconnect, so that closing the socket cannot change the reason shown.
        const QString text = TestClient->ErrorText();
        TestClient->Disconnect();
        EndTest(QString::fromUtf8("连接失败：") + text, false);
    });

    connect(cmb1, &QComboBox::currentIndexChanged, this, &TfmProxyConfig::UpdateVisibility);
    connect(chk1, &QCheckBox::toggled, this, &TfmProxyConfig::UpdateVisibility);
    connect(btn3, &QPushButton::clicked, this, &TfmProxyConfig::TestConnection);
    connect(btn1, &QPushButton::clicked, this, &TfmProxyConfig::Accept);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
    // The combo box took its first entry before the signals were connected, so the rules have to
    // be applied once by hand.
    UpdateVisibility();
}

TfmProxyConfig::~TfmProxyConfig() {
    // The override cursor belongs to the whole application and would outlive a dialog destroyed
    // during a test.
    if (FTesting) QApplication::restoreOverrideCursor();
    // The client's handlers point into this dialog.
    TestClient->SetOnConnect({});
    TestClient->SetOnProxyError({});
    TestClient->SetOnSocketError({});
    // Comes after the handlers are emptied, so nothing that happens while closing can call back
    // into a half-destroyed dialog.
    TestClient->Disconnect();
}

void TfmProxyConfig::LoadFromGlobal() {
    const TGlobalState& g = Global();
    // A stored kind beyond the last entry is shown as no proxy.
    cmb1->setCurrentIndex(g.G_ProxyType <= TProxy::ptSocks5 ? g.G_ProxyType : 0);
    edtAddr->setText(fromGbk(g.G_ProxyHost));
    edtPort->setText(QString::number(g.G_ProxyPort));
    edtUser->setText(fromGbk(g.G_ProxyUser));
    edtPswd->setText(fromGbk(g.G_ProxyPswd));
    chk1->setChecked(g.G_ProxyAuth);
    UpdateVisibility();
}

// APort is written only on success, and Accept relies on that to keep its 0 for a bad port.
// "08080" gives 8080, while "", "0" and "70000" are refused.
bool TfmProxyConfig::PortValue(quint16& APort) const {
    bool ok = false;
    const uint port = edtPort->text().trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535) return false;
    APort = static_cast<quint16>(port);
    return true;
}

void TfmProxyConfig::UpdateVisibility() {
    const int kind = cmb1->currentIndex();
    const bool proxy = kind > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{btn3, edtAddr, lblAddr, edtPort, lblPort})
        w->setVisible(proxy);
    chk1->setVisible(kindHasLogin(kind));
    // The tick survives a change of kind, so the kind is asked again here. Going from Socks5 with
    // a ticked box to Socks4 hides the user and password fields, and going back shows them again.
    const bool login = kindHasLogin(kind) && chk1->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{edtUser, lblUser, edtPswd, lblPswd})
        w->setVisible(login);
}

bool TfmProxyConfig::Testing() const {
    return FTesting;
}

// Qt stacks override cursors, so each set needs exactly one restore; the early return on an
// unchanged state keeps them paired. btn1 and btn2 stay enabled, so the dialog can be left while a
// test runs.
void TfmProxyConfig::SetTesting(bool ATesting) {
    if (ATesting == FTesting) return;
    FTesting = ATesting;
    for (QWidget* w : std::initializer_list<QWidget*>{cmb1, edtAddr, edtUser, edtPswd, edtPort, chk1, btn3})
        w->setEnabled(!ATesting);
    if (ATesting)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfmProxyConfig::TestConnection() {
    if (FTesting) return;
    quint16 port = 0;
    if (!PortValue(port)) {
        AppMessageBox(QString::fromUtf8("代理端口须为 1 到 65535 之间的数字"), QString::fromUtf8("测试结果"),
                      TMsgIcon::Error);
        edtPort->setFocus();
        return;
    }
    TestClient->Disconnect();
    TProxy& p = TestClient->Proxy();
    p.FProxyType = static_cast<TProxy::TProxyType>(cmb1->currentIndex());
    p.FProxyHost = toGbk(edtAddr->text().trimmed());
    p.FProxyPort = port;
    p.FProxyAuth = chk1->isChecked();
    p.FProxyUser = toGbk(edtUser->text());
    p.FProxyPass = toGbk(edtPswd->text());
    // State and timer are set before Connect because a result may be reported at once. EndTest
    // would drop it while FTesting is still false, and a timer started afterwards would be left
    // running.
    SetTesting(true);
    tmr1->start();
    TestClient->Connect();
}

// The timer is stopped and FTesting cleared before the message appears, so an event arriving while
// the box is open returns at the first line and brings up no second box. The normal cursor is back
// by then too.
void TfmProxyConfig::EndTest(const QString& AText, bool AOk) {
    if (!FTesting) return;
    tmr1->stop();
    SetTesting(false);
    AppMessageBox(AText, QString::fromUtf8("测试结果"), AOk ? TMsgIcon::Information : TMsgIcon::Error);
}

// With a proxy chosen, a bad port keeps the dialog open and global state unchanged. The address is
// trimmed, while user name and password are stored exactly as typed.
void TfmProxyConfig::Accept() {
    const int kind = cmb1->currentIndex();
    quint16 port = 0;
    if (kind > 0 && !PortValue(port)) {
        AppMessageBox(QString::fromUtf8("代理端口须为 1 到 65535 之间的数字"), QString::fromUtf8("网络设置"),
                      TMsgIcon::Error);
        edtPort->setFocus();
        return;
    }
    if (kind == 0) PortValue(port);  // kept as typed when valid, 0 otherwise: no proxy uses it
    TGlobalState& g = Global();
    g.G_ProxyType = static_cast<uint8_t>(kind);
    g.G_ProxyHost = toGbk(edtAddr->text().trimmed());
    g.G_ProxyPort = port;
    g.G_ProxyUser = toGbk(edtUser->text());
    g.G_ProxyPswd = toGbk(edtPswd->text());
    g.G_ProxyAuth = chk1->isChecked();
    accept();
}
