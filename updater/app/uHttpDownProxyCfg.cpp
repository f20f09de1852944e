/*
 * Lets the user edit a proxy, try it out and store it. The widgets hold a working copy: the
 * constructor loads it from FSettings and only btn1Click writes it back, to FSettings first and
 * then to the ini file, so Cancel leaves both as they were. btn3Click starts a test with the
 * unsaved values. A connect, a proxy error or the timer then ends the test through EndTest, which
 * undoes the disabled fields and the wait cursor that btn3Click set.
 */
#include "uHttpDownProxyCfg.h"

#include "IniFiles.h"
#include "gbkText.h"
#include "protectedPassword.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QRegularExpressionValidator>

namespace {
// Goes through UTF-8 because the converter takes UTF-8; the ini file and the test's proxy fields
// both get the resulting GBK bytes.
std::string gbk(const QString& s) {
    return platform::utf8ToGbk(s.toStdString());
}
}  // namespace

void WriteProxySection(const QString& iniFile, int type, const QString& host, uint16_t port,
                       const QString& user, const QString& password, bool auth) {
    TMemIniFile ini(iniFile.toStdString());
    ini.WriteInteger("Proxy", "Type", type);
    ini.WriteString("Proxy", "Host", gbk(host));
    ini.WriteInteger("Proxy", "Port", port);
    ini.WriteString("Proxy", "User", gbk(user));
    // Unlike Host and User, the password is not turned into GBK first: protectPassword gets its
    // UTF-8 text.
    ini.WriteString("Proxy", "Password", platform::protectPassword(password.toStdString()));
    ini.WriteInteger("Proxy", "Auth", auth ? 1 : 0);
    ini.UpdateFile();
}

TfmHttpDownProxyCfg::TfmHttpDownProxyCfg(THttpDownSettings& settings, QWidget* parent)
    : QDialog(parent), FSettings(settings) {
    setWindowTitle(QString::fromUtf8("设置"));
    QFont f("Tahoma");
    f.setPixelSize(11);
    setFont(f);
    resize(424, 249);

    cmb1 = new QComboBox(this);
    // The order is part of the stored format: the index is saved as ProxyType, cast to TProxyType
    // for the test and compared with 1 and 4 in InitState. A new kind inserted in the middle would
    // change the meaning of saved settings.
    cmb1->addItems({QString::fromUtf8("不使用代理"), "HTTP/1.1", "Socks4", "Socks4A", "Socks5"});
    chk1 = new QCheckBox(QString::fromUtf8("用户验证"), this);
    edtAddr = new QLineEdit(this);
    edtPort = new QLineEdit(this);
    // 0 to 65535.
    edtPort->setValidator(new QRegularExpressionValidator(
        QRegularExpression(
            "^(0|[1-9]\\d{0,3}|[1-5]\\d{4}|6[0-4]\\d{3}|65[0-4]\\d{2}|655[0-2]\\d|6553[0-5])$"),
        edtPort));
    edtUser = new QLineEdit(this);
    edtPswd = new QLineEdit(this);
    edtPswd->setEchoMode(QLineEdit::Password);
    lbl1 = new QLabel(QString::fromUtf8("类型"), this);
    lbl2 = new QLabel(QString::fromUtf8("地址"), this);
    lbl3 = new QLabel(QString::fromUtf8("端口"), this);
    lbl4 = new QLabel(QString::fromUtf8("用户名"), this);
    lbl5 = new QLabel(QString::fromUtf8("密码"), this);
    btn1 = new QPushButton(QString::fromUtf8("确定"), this);
    btn2 = new QPushButton(QString::fromUtf8("取消"), this);
    btn3 = new QPushButton(QString::fromUtf8("测试连接"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lbl1, 0, 0);
    grid->addWidget(cmb1, 0, 1);
    grid->addWidget(chk1, 0, 2);
    grid->addWidget(lbl2, 1, 0);
    grid->addWidget(edtAddr, 1, 1);
    grid->addWidget(lbl3, 1, 2);
    grid->addWidget(edtPort, 1, 3);
    grid->addWidget(lbl4, 2, 0);
    grid->addWidget(edtUser, 2, 1);
    grid->addWidget(lbl5, 2, 2);
    grid->addWidget(edtPswd, 2, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn3);
    buttons->addStretch();
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    grid->addLayout(buttons, 3, 0, 1, 4);

    TestClient = new TSocketClientEx(this);
    TestClient->SetHost(FSettings.TestHost);
    TestClient->SetPort(FSettings.TestPort);
    TestClient->SetOnConnect([this](TSocketClient*) {
        // Reaching the target is all the test needs to know, so the connection is dropped at once,
        // before EndTest can block in its message box.
        TestClient->Disconnect();
        EndTest(QString::fromUtf8("连接成功"), true);
    });
    TestClient->SetOnProxyError([this](TSocketClient*, TProxy::TProxyState, const QString& info) {
        EndTest(QString::fromUtf8("连接失败：") + info, false);
    });
    tmr1.setInterval(kTestTimeout);
    tmr1.setSingleShot(true);
    connect(&tmr1, &QTimer::timeout, this, [this] {
        // Given up before EndTest, whose message box runs its own event loop in which an attempt
        // still under way could report a second outcome.
        TestClient->Disconnect();
        EndTest(QString::fromUtf8("连接超时"), false);
    });

    // A stored type outside the list, such as -1 or 7, is shown as entry 0, no proxy.
    cmb1->setCurrentIndex(FSettings.ProxyType >= 0 && FSettings.ProxyType <= 4 ? FSettings.ProxyType : 0);
    edtAddr->setText(FSettings.ProxyHost);
    edtPort->setText(QString::number(FSettings.ProxyPort));
    edtUser->setText(FSettings.ProxyUser);
    edtPswd->setText(FSettings.ProxyPassword);
    chk1->setChecked(FSettings.ProxyAuth);
    // Called by hand because the signals are connected only below, after the fields are filled;
    // the visible fields would otherwise not match the loaded type.
    InitState();

    connect(cmb1, &QComboBox::currentIndexChanged, this, [this] { InitState(); });
    connect(chk1, &QCheckBox::clicked, this, [this] { InitState(); });
    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn3, &QPushButton::clicked, this, [this] { btn3Click(); });
}

// OK and Cancel stay enabled during a test, so the dialog can go away while one is running. The
// override cursor belongs to the whole application and would outlive the dialog if it were not
// restored here.
TfmHttpDownProxyCfg::~TfmHttpDownProxyCfg() {
    tmr1.stop();
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void TfmHttpDownProxyCfg::InitState() {
    const int t = cmb1->currentIndex();
    const bool proxy = t != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{btn3, edtAddr, edtPort, lbl2, lbl3})
        w->setVisible(proxy);
    // Only HTTP/1.1 (1) and Socks5 (4) offer a login. The check box keeps its state while hidden:
    // going from a ticked Socks5 to Socks4 hides user and password, and going back shows them
    // again with their text.
    const bool authKind = t == 1 || t == 4;
    chk1->setVisible(authKind);
    const bool cred = authKind && chk1->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{edtUser, edtPswd, lbl4, lbl5}) w->setVisible(cred);
}

void TfmHttpDownProxyCfg::btn1Click() {
    FSettings.ProxyType = cmb1->currentIndex();
    FSettings.ProxyHost = edtAddr->text();
    // An empty field gives port 0. The validator admits no number above 65535, so the cast loses
    // nothing. Hidden fields are stored as well, so choosing no proxy keeps the address for later.
    FSettings.ProxyPort = uint16_t(edtPort->text().toUInt());
    FSettings.ProxyUser = edtUser->text();
    FSettings.ProxyPassword = edtPswd->text();
    FSettings.ProxyAuth = chk1->isChecked();
    WriteProxySection(FSettings.IniFile, FSettings.ProxyType, FSettings.ProxyHost, FSettings.ProxyPort,
                      FSettings.ProxyUser, FSettings.ProxyPassword, FSettings.ProxyAuth);
    accept();
}

void TfmHttpDownProxyCfg::btn3Click() {
    TestClient->Disconnect();
    // The proxy is filled from the widgets, not from FSettings, and before Connect, so that the
    // attempt uses what is on screen.
    TProxy& p = TestClient->Proxy();
    p.FProxyType = TProxy::TProxyType(cmb1->currentIndex());
    p.FProxyHost = gbk(edtAddr->text());
    p.FProxyPort = uint16_t(edtPort->text().toUInt());
    p.FProxyAuth = chk1->isChecked();
    p.FProxyUser = gbk(edtUser->text());
    p.FProxyPass = gbk(edtPswd->text());
    FTestResult.clear();
    TestClient->Connect(FSettings.TestHost, FSettings.TestPort);
    tmr1.start();
    // Freezes the tested values and prevents a second start; EndTest must enable exactly this list
    // again.
    for (QWidget* w : std::initializer_list<QWidget*>{cmb1, edtAddr, edtPort, edtUser, edtPswd, chk1, btn3})
        w->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TfmHttpDownProxyCfg::EndTest(const QString& text, bool ok) {
    tmr1.stop();
    for (QWidget* w : std::initializer_list<QWidget*>{cmb1, edtAddr, edtPort, edtUser, edtPswd, chk1, btn3})
        w->setEnabled(true);
    // Restores the cursor before the modal box opens, or the user would have to answer it under a
    // wait cursor. The check keeps the call from acting when no override is set.
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    // Set before the early return, so TestResult() also has the outcome when message boxes are
    // switched off.
    FTestResult = text;
    if (!FShowResults) return;
    if (ok)
        QMessageBox::information(this, QString::fromUtf8("测试结果"), text);
    else
        QMessageBox::critical(this, QString::fromUtf8("测试结果"), text);
}
