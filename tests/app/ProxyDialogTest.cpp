// The proxy dialog: which fields each proxy kind shows, the test connection through real proxies
// on 127.0.0.1 (Dante, tinyproxy, the npm SOCKS4A server) with its three outcomes, the port check,
// and what "确定" and "取消" leave in global state and, through the login dialog, in the login file.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QValidator>

#include <fstream>
#include <sstream>

#include "DataBindingLoginInfo.h"
#include "Global.h"
#include "appTestSupport.h"
#include "protectedPassword.h"
#include "proxyPeers.h"
#include "socketClient.h"
#include "ufmLogin.h"
#include "ufmProxyConfig.h"

namespace fs = std::filesystem;
using testpeers::PeerStart;
using testpeers::ProxyPeer;

namespace {

// Tests the proxy dialog from its field rules up to the saved login file. The fixture holds a
// local target server and, where a test needs one, a proxy process; fill() points the dialog's
// client at the target and its fields at the proxy, and runTest() presses the test button and
// waits for the message in boxes. The parameterised suite repeats this for each proxy and login.
// The remaining tests cover refused and silent proxies, port checks, cancelling, and saving by way
// of the login dialog.
class ProxyDialog : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(target.listen(QHostAddress::LocalHost));
    }
    // Starts the proxy; false (with the test skipped or failed) when it cannot run.
    bool startPeer(ProxyPeer peer) {
        proxyPort = testpeers::freePort();
        QString why;
        // Only a peer that is unavailable fills skipped. After a failed start it stays empty,
        // which is how the caller tells a skip from a failure already recorded.
        switch (testpeers::startProxyPeer(proxy, peer, proxyPort, why)) {
            case PeerStart::Started:
                return true;
            case PeerStart::Unavailable:
                skipped = why.toStdString();
                return false;
            case PeerStart::Failed:
                ADD_FAILURE() << testpeers::peerName(peer) << ": " << why.toStdString();
                return false;
        }
        // Reached only with a value outside the three cases; it gives every path a result.
        return false;
    }
    // Runs the test button until its one message.
    void runTest(TfmProxyConfig& d, int timeoutMs = 15000) {
        // Old messages are removed first, since the wait below ends as soon as boxes is not empty.
        boxes.clear();
        d.btn3->click();
        // Checked before events run again: the click itself must start the test and lock the
        // controls.
        EXPECT_TRUE(d.Testing());
        EXPECT_FALSE(d.cmb1->isEnabled());
        EXPECT_FALSE(d.btn3->isEnabled());
        ASSERT_TRUE(spinUntil([&] { return !boxes.empty(); }, timeoutMs));
        // Gives a second message time to appear, for example from a timer still running after the
        // result.
        spinFor(50);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption.toStdString(), "测试结果");
        EXPECT_FALSE(d.Testing());
        EXPECT_TRUE(d.cmb1->isEnabled());
        EXPECT_TRUE(d.btn3->isEnabled());
        EXPECT_TRUE(d.edtPort->isEnabled());
    }
    // kind is the index in cmb1. The port argument is the proxy's; the address the proxy must
    // reach is the target's and goes to TestClient.
    void fill(TfmProxyConfig& d, int kind, quint16 port, bool auth = false, const QString& user = {},
              const QString& pass = {}) {
        d.TestClient->SetHost(QStringLiteral("127.0.0.1"));
        d.TestClient->SetPort(target.serverPort());
        d.cmb1->setCurrentIndex(kind);
        d.edtAddr->setText(QStringLiteral("127.0.0.1"));
        d.edtPort->setText(QString::number(port));
        d.chk1->setChecked(auth);
        d.edtUser->setText(user);
        d.edtPswd->setText(pass);
    }
    QTcpServer target;
    testpeers::PeerProcess proxy;
    quint16 proxyPort = 0;
    std::string skipped;
};

TEST_F(ProxyDialog, FieldsShownPerKindAndLogin) {
    TfmProxyConfig d;
    struct {
        int kind;
        bool auth;
        bool address, login, user;  // address+port+test; "用户验证"; user name+password
    } cases[] = {
        {0, false, false, false, false}, {0, true, false, false, false}, {1, false, true, true, false},
        {1, true, true, true, true},     {2, true, true, false, false},  {3, true, true, false, false},
        {4, false, true, true, false},   {4, true, true, true, true},
    };
    // The user fields need both a kind that offers a login and the tick: kind 4 with the tick
    // shows them, kind 2 with the tick does not. Kind 0 hides everything, ticked or not.
    for (const auto& c : cases) {
        d.chk1->setChecked(c.auth);
        d.cmb1->setCurrentIndex(c.kind);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " auth " << c.auth);
        // isVisibleTo() tells whether a widget would show if the dialog did. The dialog is never
        // shown here, so isVisible() would be false throughout.
        for (QWidget* w : {static_cast<QWidget*>(d.btn3), static_cast<QWidget*>(d.edtAddr),
                           static_cast<QWidget*>(d.lblAddr), static_cast<QWidget*>(d.edtPort),
                           static_cast<QWidget*>(d.lblPort)})
            EXPECT_EQ(w->isVisibleTo(&d), c.address) << w->objectName().toStdString();
        EXPECT_EQ(d.chk1->isVisibleTo(&d), c.login);
        for (QWidget* w : {static_cast<QWidget*>(d.edtUser), static_cast<QWidget*>(d.lblUser),
                           static_cast<QWidget*>(d.edtPswd), static_cast<QWidget*>(d.lblPswd)})
            EXPECT_EQ(w->isVisibleTo(&d), c.user) << w->objectName().toStdString();
    }
    // Socks4 hides the ticked login; Socks5 shows it again, and the tick box alone switches it.
    d.cmb1->setCurrentIndex(4);
    // The tick is set once and must survive the change to kind 2 and back, where the fields return
    // without another click.
    d.chk1->setChecked(true);
    d.cmb1->setCurrentIndex(2);
    EXPECT_FALSE(d.edtUser->isVisibleTo(&d));
    d.cmb1->setCurrentIndex(4);
    EXPECT_TRUE(d.edtUser->isVisibleTo(&d));
    d.chk1->click();
    EXPECT_FALSE(d.edtUser->isVisibleTo(&d));
}

// One row of the outcome table. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct TOutcomeCase {
    const char* name;
    ProxyPeer peer;
    int kind;
    int login;         // 0 none, 1 the peer's own, 2 its user with a wrong password
    const char* text;  // the message, or its start
};

// Every row runs with a fixture of its own, so no proxy process or target is shared between rows.
class ProxyOutcome : public ProxyDialog, public testing::WithParamInterface<TOutcomeCase> {};

TEST_P(ProxyOutcome, TestConnectionThroughTheRealProxy) {
    const TOutcomeCase& c = GetParam();
    // The skip has to happen here, as GTEST_SKIP leaves only the function it stands in. Without a
    // reason in skipped, the failure is already recorded and the test just ends.
    if (!startPeer(c.peer)) {
        if (!skipped.empty()) GTEST_SKIP() << skipped;
        return;
    }
    const testpeers::ProxyLogin login = testpeers::peerLogin(c.peer);
    TfmProxyConfig d;
    // A wrong password keeps the peer's real user name, so only the password can be the cause of
    // the refusal. With login 0 the box stays unticked.
    fill(d, c.kind, proxyPort, c.login != 0, login.user, c.login == 2 ? QStringLiteral("wrong") : login.pass);
    runTest(d);
    // An ASSERT that fails in runTest leaves only runTest, so the list is checked again before its
    // first entry is read.
    ASSERT_FALSE(boxes.empty());
    // Only the start is compared, because the detail after the colon depends on the proxy. The
    // HTTP row goes further and expects the proxy's status line there.
    EXPECT_TRUE(boxes[0].Text.startsWith(QString::fromUtf8(c.text))) << boxes[0].Text.toStdString();
    const bool ok = std::string(c.text) == "连接成功";
    EXPECT_EQ(boxes[0].Icon, ok ? TMsgIcon::Information : TMsgIcon::Error);
    // The connection must be closed after a success too.
    EXPECT_FALSE(d.TestClient->Connected());
    // The test leaves global state alone.
    EXPECT_EQ(Global().G_ProxyType, 0);
    EXPECT_EQ(Global().G_ProxyPort, 0);
}

// clang-format off
const TOutcomeCase kOutcomes[] = {
    {"dante_socks4", ProxyPeer::Dante, 2, 0, "连接成功"},
    {"dante_socks5", ProxyPeer::Dante, 4, 0, "连接成功"},
    {"dante_socks5_login", ProxyPeer::DanteAuth, 4, 1, "连接成功"},
    {"dante_socks5_wrong_password", ProxyPeer::DanteAuth, 4, 2, "连接失败："},
    {"node_socks4a", ProxyPeer::NodeSocks4, 3, 0, "连接成功"},
    {"tinyproxy_http", ProxyPeer::Tinyproxy, 1, 0, "连接成功"},
    {"tinyproxy_http_basic", ProxyPeer::TinyproxyAuth, 1, 1, "连接成功"},
    {"tinyproxy_http_wrong_password", ProxyPeer::TinyproxyAuth, 1, 2, "连接失败：HTTP/1."},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Peers, ProxyOutcome, testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProxyDialog, ARefusedProxyIsReportedAtOnceAndASilentOneTimesOut) {
    TfmProxyConfig d;
    // Nothing listens on the proxy port: the socket's own error, long before the timer.
    testpeers::ClosedPort closed;
    fill(d, 4, closed.port());
    // The wait is one second shorter than the dialog's own timer. If the refusal were noticed only
    // through that timer, no message would come in time and the test would fail.
    runTest(d, TfmProxyConfig::TestTimeout - 1000);
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes[0].Text.startsWith(QString::fromUtf8("连接失败："))) << boxes[0].Text.toStdString();
    // "连接失败：" is five characters long, so a longer text means that a reason follows it.
    EXPECT_GT(boxes[0].Text.size(), 5);

    // A proxy that accepts and never answers: the 5 s timer ends the test.
    QTcpServer silent;
    // The system completes the TCP connection for a listening socket, so the client connects but
    // its greeting is never answered.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    fill(d, 4, silent.serverPort());
    // Five seconds beyond the dialog's timer leave a slow machine enough room.
    runTest(d, TfmProxyConfig::TestTimeout + 5000);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].Text.toStdString(), "连接超时");
    EXPECT_EQ(boxes[0].Icon, TMsgIcon::Error);
}

TEST_F(ProxyDialog, BadPortIsRefusedAndCancelKeepsGlobalState) {
    TGlobalState& g = Global();
    // Values other than the defaults, so that a reset by "取消" would be seen as well as an
    // overwrite.
    g.G_ProxyType = 2;
    g.G_ProxyHost = "10.0.0.1";
    g.G_ProxyPort = 1080;
    TfmProxyConfig d;
    d.LoadFromGlobal();
    EXPECT_EQ(d.cmb1->currentIndex(), 2);
    EXPECT_EQ(d.edtPort->text().toStdString(), "1080");
    // 0 and 65536 lie just outside the range 1 to 65535. setText() is not held back by the
    // validator, so these texts reach the check made by the buttons.
    for (const char* bad : {"", "0", "65536", "99999"}) {
        boxes.clear();
        d.edtPort->setText(QString::fromUtf8(bad));
        // Shown so that isVisible() below can tell whether the button closed the dialog.
        d.show();
        d.btn1->click();
        EXPECT_TRUE(d.isVisible()) << bad;  // stays open
        ASSERT_EQ(boxes.size(), 1u) << bad;
        EXPECT_EQ(boxes[0].Icon, TMsgIcon::Error);
        boxes.clear();
        d.btn3->click();  // the test refuses it too, without starting
        EXPECT_FALSE(d.Testing());
        EXPECT_EQ(boxes.size(), 1u) << bad;
    }
    // The field takes digits only.
    for (const auto& [typed, state] :
         {std::pair{"8a0", QValidator::Invalid}, std::pair{"-1", QValidator::Invalid},
          std::pair{"123456", QValidator::Invalid}, std::pair{"8080", QValidator::Acceptable}}) {
        // validate() takes the text and the position by reference and may change them, so both
        // must be variables.
        QString text = QString::fromUtf8(typed);
        int pos = 0;
        EXPECT_EQ(d.edtPort->validator()->validate(text, pos), state) << typed;
    }
    // The port field still holds 99999 from the loop; none of it may reach global state.
    d.btn2->click();
    EXPECT_EQ(g.G_ProxyType, 2);
    EXPECT_EQ(g.G_ProxyPort, 1080);
    EXPECT_EQ(g.G_ProxyHost, "10.0.0.1");
    // Without a proxy the port does not matter.
    TfmProxyConfig none;
    none.LoadFromGlobal();
    none.cmb1->setCurrentIndex(0);
    // An empty port was refused above with kind 2. With kind 0 it is accepted and stored as 0.
    none.edtPort->setText(QString());
    none.btn1->click();
    EXPECT_EQ(none.result(), QDialog::Accepted);
    EXPECT_EQ(g.G_ProxyType, 0);
    EXPECT_EQ(g.G_ProxyPort, 0);
}

TEST_F(ProxyDialog, OkThroughTheLoginDialogStoresTheSettingsWithTheProtectedPassword) {
    writeFile("Config/Servers.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Servers><area name=\"a\"><Srv host=\"127.0.0.1\" "
              "port=\"" +
                  std::to_string(target.serverPort()) + "\"/></area></Servers>\n");
    TfmLogin login;
    login.LoadLoginData();
    ASSERT_TRUE(login.btn2->isEnabled());
    // Holds Chinese and ASCII characters, so the comparison after loading also covers the text
    // encoding.
    const QString secret = QString::fromUtf8("秘密pw-1");
    QImage picture;
    // Must be queued before btn2 is clicked: that call blocks in the modal dialog, and this code
    // runs inside it.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TfmProxyConfig*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // The login dialog has handed over the address of its selected server, which the
        // connection test would use as its target.
        EXPECT_EQ(d->TestClient->Host().toStdString(), "127.0.0.1");
        EXPECT_EQ(d->TestClient->Port(), target.serverPort());
        d->cmb1->setCurrentIndex(4);
        d->edtAddr->setText(QString::fromUtf8("代理.example"));
        d->edtPort->setText(QStringLiteral("1080"));
        d->chk1->setChecked(true);
        d->edtUser->setText(QStringLiteral("alice"));
        d->edtPswd->setText(secret);
        // Lets the fields that the new kind and the tick brought up be laid out and painted before
        // the picture is taken.
        spinFor(50);
        picture = d->grab().toImage();
        d->btn1->click();
    });
    login.btn2->click();
    const TGlobalState& g = Global();
    EXPECT_EQ(g.G_ProxyType, 4);
    EXPECT_EQ(g.G_ProxyPort, 1080);
    EXPECT_TRUE(g.G_ProxyAuth);
    const std::string file = readFile("UserData/LoginInfo.xml");
    // The password's clear text must not occur anywhere in the file, whichever element holds it.
    EXPECT_EQ(file.find(secret.toStdString()), std::string::npos) << file;
    // Read back from disk rather than from global state, so the checks below cover both writing
    // and loading.
    auto info = databinding::LoadUserInfo(dir / "UserData/LoginInfo.xml");
    // At least one entry must exist before LastUser() is used as an index.
    ASSERT_GE(info->Count(), 1);
    const auto u = info->User(info->LastUser());
    EXPECT_EQ(u.ProxyType(), 4);
    EXPECT_EQ(u.ProxyHost(), "代理.example");
    EXPECT_EQ(u.ProxyPort(), 1080);
    EXPECT_EQ(u.ProxyUser(), "alice");
    EXPECT_EQ(u.ProxyPassword().Kind, platform::TStoredPasswordKind::Sealed);
    // The stored form is sealed, yet loading gives the same password back, so a later start can
    // use it.
    EXPECT_EQ(u.ProxyPassword().Clear, secret.toStdString());
    ASSERT_FALSE(picture.isNull());
    fs::create_directories(fs::current_path() / "artifacts");
    EXPECT_TRUE(picture.save(
        QString::fromStdString((fs::current_path() / "artifacts" / "proxy-dialog.png").string())));
}

}  // namespace
