// The login dialog and the login procedure against a stand-in data module: what the dialog reads
// from and writes to the configuration files, the login button's states, and the user id.
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <dirent.h>

#include <fstream>

#include "AdapterAddress.h"
#include "DataBindingLoginInfo.h"
#include "Global.h"
#include "LoginDriver.h"
#include "appTestSupport.h"
#include "gbkText.h"
#include "ufmLogin.h"

namespace fs = std::filesystem;
using namespace databinding;

namespace {

// Row n of the dialog's list stands for the nth area: row 0 gives h1:8001, row 1 gives h2:8002 and
// row 2 gives h3:8003. The second area holds two Srv entries so that a login there shows that the
// first one is taken. The escaped bytes are UTF-8 and must decode to the text the first test
// compares with item 0.
const char* kServers =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Servers>\n"
    "  <area name=\"\xe7\x94\xb5\xe4\xbf\xa1\"><Srv host=\"h1\" port=\"8001\"/></area>\n"
    "  <area name=\"second\"><Srv host=\"h2\" port=\"8002\"/><Srv host=\"unused\" port=\"9\"/></area>\n"
    "  <area name=\"third\"><Srv host=\"h3\" port=\"8003\"/></area>\n"
    "</Servers>\n";
// The dialog puts its own "v" before this text, so the expected title ends in "vV3.0a".
const char* kVersion = "<lastversion><version>V3.0a</version><update>2012-05-01</update></lastversion>";

// Compared byte for byte with the file on disk, so attribute order, spacing and line ends all
// count. It has no ProxyUser and sets ProxyAuth to "True"; both differ after a login has rewritten
// the file, which is how the first test recognises the rewrite.
const char* kNewLoginFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<UserInfo LastServer=\"0\">\n"
    "  <User ID=\"\" SavePassword=\"False\" RelaMarrowby=\"0\" RelaMarrowbyExec=\"\" ProxyType=\"0\" "
    "ProxyHost=\"\" ProxyPort=\"0\" ProxyAuth=\"True\" ProxyPassword=\"\" />\n"
    "</UserInfo>\n";

// The data module as the dialog sees it: connecting at once, the outcome a moment later.
class TFakeDriver : public ILoginDriver {
public:
    // The call is recorded and the state set to ssLoging before returning; the result follows from
    // a timer, so it arrives only if an event loop runs after the call.
    void Login(const QString& Host, uint16_t Port) override {
        calls.push_back({Host, Port});
        Global().G_SocketState = TSocketState::ssLoging;
        // The call is already in the list here, so the count includes it. With failing = 1 the
        // first call compares 1 <= 1 and fails, the second compares 2 <= 1 and gets outcome.
        const TSocketState result = int(calls.size()) <= failing ? TSocketState::ssUnknow : outcome;
        // The result is captured by value: it is fixed when the call is made, and later changes to
        // failing or outcome do not alter an attempt under way.
        QTimer::singleShot(delayMs, [result] {
            // The reason is stored before the state changes, so code that reacts to the new state
            // finds the text already there.
            if (result == TSocketState::ssUnknow) Global().G_LoginError = QString::fromUtf8("用户不存在");
            Global().G_SocketState = result;
        });
    }
    std::vector<std::pair<QString, uint16_t>> calls;
    // What a call ends with once the first failing calls are used up. Setting it to ssUnknow makes
    // the later calls fail too, with the same error text.
    TSocketState outcome = TSocketState::ssLogon;
    int failing = 0;  // this many logins fail first
    // Must stay well above the 50 and 60 ms at which tests look for the disabled login button; a
    // shorter delay could end the attempt before they look.
    int delayMs = 150;
};

// Gives each test a fake driver, registered for as long as the test runs, and a way to act on the
// dialog while ExecuteLogin is waiting. Tests prepare the files and the driver first, then log in,
// then check the driver's calls, the message boxes, the global state and the files.
class Login : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        SetLoginDriver(&driver);
        TfmLogin::AutoLogin = false;
    }
    // The driver is unregistered before the fixture, which owns it, is destroyed. The dialog's
    // static settings and the global error text outlive a test, so they are put back here;
    // otherwise a test that lowers MaxAutoLogins to 2 would change the ones after it.
    void TearDown() override {
        SetLoginDriver(nullptr);
        TfmLogin::AutoLogin = false;
        TfmLogin::MaxAutoLogins = 5;
        TfmLogin::LoginGivenUp = false;
        Global().G_LoginError.clear();
        AppTest::TearDown();
    }
    // Runs ExecuteLogin while `steps` drives the open dialog.
    bool run(std::function<void(TfmLogin&)> steps) {
        // Queued before ExecuteLogin starts, so it fires from the event loop that runs while the
        // dialog is open. The assertion leaves just this lambda: without a dialog the steps are
        // skipped and the test is marked as failed.
        QTimer::singleShot(0, [&] {
            ASSERT_NE(fmLogin, nullptr);
            steps(*fmLogin);
        });
        return ExecuteLogin();
    }
    TFakeDriver driver;
};

TEST_F(Login, FirstStartCreatesTheLoginFileAndRecordsTheLogin) {
    writeFile("Config/Servers.xml", kServers);
    writeFile("Config/Version.xml", kVersion);
    bool sawDisabled = false;
    const bool ok = run([&](TfmLogin& d) {
        // Created before the dialog shows, line 0 selected.
        EXPECT_EQ(readFile("UserData/LoginInfo.xml"), kNewLoginFile);
        EXPECT_EQ(d.lstServer->count(), 3);
        EXPECT_EQ(d.lstServer->currentRow(), 0);
        EXPECT_EQ(d.lstServer->item(0)->text(), QString::fromUtf8("电信"));
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Quelmar智能财经终端 vV3.0a"));
        // Moving off the preselected row makes the later checks meaningful: h2:8002 and LastServer
        // 1 can come only from this choice, not from the defaults.
        d.lstServer->setCurrentRow(1);
        EXPECT_TRUE(d.actLogin->isEnabled());
        d.btnLogin->click();
        // Looks 60 ms after the click, while the driver's answer is due at 150 ms, so the attempt
        // is still running and both the action and the button should be disabled.
        QTimer::singleShot(60, [&] { sawDisabled = !d.actLogin->isEnabled() && !d.btnLogin->isEnabled(); });
    });
    ASSERT_TRUE(ok);
    EXPECT_TRUE(sawDisabled);
    EXPECT_EQ(fmLogin, nullptr);
    ASSERT_EQ(driver.calls.size(), 1u);
    EXPECT_EQ(driver.calls[0].first, "h2");
    EXPECT_EQ(driver.calls[0].second, 8002);
    EXPECT_EQ(Global().G_UserID, MacUserID());
    EXPECT_EQ(Global().G_Version, "V3.0a");

    // Read again from disk, so the checks cover what was saved and not what the dialog held in
    // memory.
    auto info = LoadUserInfo(dir / "UserData" / "LoginInfo.xml");
    ASSERT_EQ(info->Count(), 1);
    EXPECT_EQ(info->LastServer(), 1);
    EXPECT_EQ(info->LastUser(), 0);
    EXPECT_EQ(info->User(0).ID(), MacUserID().toStdString());
    EXPECT_EQ(info->User(0).ProxyType(), 0);
    EXPECT_FALSE(info->User(0).ProxyAuth());  // the global proxy settings are written back
    EXPECT_TRUE(info->User(0).HasAttribute("ProxyUser"));
}

TEST_F(Login, LoginTimeoutEnablesTheButtonAgainAndCancelWritesNothing) {
    writeFile("Config/Servers.xml", kServers);
    writeFile("Config/Version.xml", kVersion);
    writeFile("UserData/LoginInfo.xml", kNewLoginFile);
    // failing stays 0, so the result of the attempt comes from outcome alone.
    driver.outcome = TSocketState::ssUnknow;  // the login timer gave up
    bool disabledWhileConnecting = false, enabledAfter = false;
    QString reason;
    const bool ok = run([&](TfmLogin& d) {
        d.btnLogin->click();
        QTimer::singleShot(50, [&] { disabledWhileConnecting = !d.btnLogin->isEnabled(); });
        // Once the attempt has ended (or after a generous limit on a loaded machine), not after a
        // fixed time.
        auto* poll = new QTimer(&d);
        // poll is captured by value because the local pointer is gone once the steps have
        // returned, long before the timer fires. The counter lives in the lambda itself, hence
        // mutable.
        QObject::connect(poll, &QTimer::timeout, [&, poll, ticks = 0]() mutable {
            // Waits until the button is enabled and a reason is shown, since either alone could be
            // seen halfway through. At 10 ms a tick, the 2000th comes after about 20 seconds and
            // goes on regardless, so a stuck login ends in failed expectations instead of a hang.
            if (++ticks < 2000 && (!d.btnLogin->isEnabled() || d.lblReason->text().isEmpty())) return;
            poll->stop();
            enabledAfter = d.btnLogin->isEnabled() && d.isVisible();
            reason = d.lblReason->text();
            // Closing the dialog is what lets ExecuteLogin return, here with false.
            d.btnClose->click();
        });
        poll->start(10);
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(disabledWhileConnecting);
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(reason, QString::fromUtf8("用户不存在")) << "the dialog says why and waits";
    EXPECT_EQ(readFile("UserData/LoginInfo.xml"), kNewLoginFile);
}

TEST_F(Login, DamagedLoginFileIsKeptAsideReportedAndReplacedByDefaults) {
    writeFile("Config/Servers.xml", kServers);
    writeFile("Config/Version.xml", kVersion);
    // Breaks off inside a tag, so it cannot be parsed as XML.
    const std::string damaged = "<UserInfo LastServer=\"0\"><User ID=\"a\"";
    writeFile("UserData/LoginInfo.xml", damaged);
    const bool ok = run([&](TfmLogin& d) { d.reject(); });
    EXPECT_FALSE(ok);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Text.contains("LoginInfo.xml.bad")) << boxes[0].Text.toStdString();
    EXPECT_EQ(readFile("UserData/LoginInfo.xml.bad"), damaged);
    EXPECT_EQ(readFile("UserData/LoginInfo.xml"), kNewLoginFile);

    // A value that does not convert counts as damage too.
    boxes.clear();
    // Well-formed XML this time; it is the LastServer value "x" that cannot become a number.
    writeFile("UserData/LoginInfo.xml", "<UserInfo LastServer=\"x\"><User/></UserInfo>");
    EXPECT_FALSE(run([&](TfmLogin& d) { d.reject(); }));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(readFile("UserData/LoginInfo.xml"), kNewLoginFile);
    // Each damaged copy is kept: the earlier one is not written over.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Text.contains("LoginInfo.xml.bad.2")) << boxes[0].Text.toStdString();
    EXPECT_EQ(readFile("UserData/LoginInfo.xml.bad"), damaged);
    EXPECT_EQ(readFile("UserData/LoginInfo.xml.bad.2"), "<UserInfo LastServer=\"x\"><User/></UserInfo>");
    boxes.clear();
    // The third damaged copy gets the suffix .bad.3, after .bad and .bad.2, and the first copy
    // must still hold its original bytes.
    writeFile("UserData/LoginInfo.xml", "third");
    EXPECT_FALSE(run([&](TfmLogin& d) { d.reject(); }));
    EXPECT_EQ(readFile("UserData/LoginInfo.xml.bad.3"), "third");
    EXPECT_EQ(readFile("UserData/LoginInfo.xml.bad"), damaged);
}

TEST_F(Login, MissingServerListOrVersionFileIsReportedAndTheDialogStillOpens) {
    bool loginEnabled = true;
    QString caption;
    // Neither configuration file has been written, so two boxes are expected, while the title is
    // left with a bare "v" and the login action is disabled.
    const bool ok = run([&](TfmLogin& d) {
        loginEnabled = d.actLogin->isEnabled();
        caption = d.windowTitle();
        d.actLogin->trigger();  // nothing to connect to
        d.reject();
    });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(loginEnabled);
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_EQ(caption, QString::fromUtf8("Quelmar智能财经终端 v"));
    EXPECT_EQ(boxes.size(), 2u);
}

// The unusable port does not keep the list from filling: both areas appear. The first click meets
// the port "80a", the second an area without any Srv, which makes two boxes and no call to the
// driver.
TEST_F(Login, BadPortFailsWhenItsAreaIsUsed) {
    writeFile("Config/Servers.xml",
              "<Servers><area name=\"a\"><Srv host=\"h\" port=\"80a\"/></area><area name=\"b\"/></Servers>");
    writeFile("Config/Version.xml", kVersion);
    const bool ok = run([&](TfmLogin& d) {
        EXPECT_EQ(d.lstServer->count(), 2);
        d.btnLogin->click();
        d.lstServer->setCurrentRow(1);
        d.btnLogin->click();
        d.reject();
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(Login, StoredSettingsComeBackAndOlderClearTextPasswordsAreSealedAfterTheLogin) {
    writeFile("Config/Servers.xml", kServers);
    writeFile("Config/Version.xml", kVersion);
    // LastServer 2 must select the third row and so lead to h3. The login password is the text
    // inside the User element, while the proxy password is an attribute; both are in clear text
    // here.
    writeFile("UserData/LoginInfo.xml",
              "<?xml version=\"1.0\"?><UserInfo LastServer=\"2\" LastUser=\"0\"><User ID=\"old\" "
              "SavePassword=\"True\" RelaMarrowby=\"5\" RelaMarrowbyExec=\"/opt/ths/run\" ProxyType=\"4\" "
              "ProxyHost=\"127.0.0.1\" ProxyPort=\"1080\" ProxyAuth=\"true\" ProxyUser=\"bob\" "
              "ProxyPassword=\"plain pw\">user pw</User></UserInfo>");
    QString password;
    int linked = -1;
    const bool ok = run([&](TfmLogin& d) {
        EXPECT_EQ(d.lstServer->currentRow(), 2);
        password = d.edtPassword->text();
        linked = d.cmbRelaMarrowby->currentIndex();
        d.btnLogin->click();
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(password, "user pw");
    EXPECT_EQ(linked, 5);
    TGlobalState& g = Global();
    EXPECT_EQ(g.G_MarrowbyID, 5);
    EXPECT_EQ(g.G_MarrowbyExec, "/opt/ths/run");
    EXPECT_EQ(g.G_ProxyType, 4);
    EXPECT_EQ(g.G_ProxyHost, "127.0.0.1");
    EXPECT_EQ(g.G_ProxyPort, 1080);
    EXPECT_TRUE(g.G_ProxyAuth);
    EXPECT_EQ(g.G_ProxyUser, "bob");
    EXPECT_EQ(g.G_ProxyPswd, "plain pw");
    EXPECT_EQ(g.G_UserPswd, "user pw");
    ASSERT_EQ(driver.calls.size(), 1u);
    EXPECT_EQ(driver.calls[0].first, "h3");

    // The raw text is searched first, because LoadUserInfo opens sealed passwords and would give
    // the same clear values either way.
    const std::string text = readFile("UserData/LoginInfo.xml");
    EXPECT_EQ(text.find("plain pw"), std::string::npos);
    EXPECT_EQ(text.find("user pw"), std::string::npos);
    auto info = LoadUserInfo(dir / "UserData" / "LoginInfo.xml");
    EXPECT_EQ(int(info->User(0).ProxyPassword().Kind), int(platform::TStoredPasswordKind::Sealed));
    EXPECT_EQ(info->User(0).ProxyPassword().Clear, "plain pw");
    EXPECT_EQ(info->User(0).Password().Clear, "user pw");
    EXPECT_EQ(info->LastServer(), 2);
}

TEST_F(Login, SealedPasswordsThatDoNotOpenAreReportedNotSentAndKept) {
    writeFile("Config/Servers.xml", kServers);
    writeFile("Config/Version.xml", kVersion);
    auto info = NewDefaultUserInfo();
    info->User(0).SetSavePassword(true);
    info->User(0).SetPassword("secret");
    info->User(0).SetProxyPassword("proxy secret");
    info->SaveToFile(dir / "UserData.xml");
    // The passwords are sealed above while the key still exists. Removing it afterwards leaves
    // stored values that are intact but cannot be opened.
    fs::remove_all(dir / "cfg");  // the key is gone
    writeFile("UserData/LoginInfo.xml", info->Text());
    const std::string sealedProxy = info->User(0).StoredProxyPassword();
    const std::string sealedUser = info->User(0).StoredPassword();
    const bool ok = run([&](TfmLogin& d) {
        EXPECT_TRUE(d.edtPassword->text().isEmpty());
        d.btnLogin->click();
    });
    ASSERT_TRUE(ok);
    // One box for each of the two passwords; the login still goes ahead, with both left empty.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(Global().G_ProxyPswd.empty());
    EXPECT_TRUE(Global().G_UserPswd.isEmpty());
    auto back = LoadUserInfo(dir / "UserData" / "LoginInfo.xml");
    // The save after the login must carry the sealed values over unchanged. Writing the empty
    // passwords instead would lose them for good, even if the key came back.
    EXPECT_EQ(back->User(0).StoredProxyPassword(), sealedProxy);
    EXPECT_EQ(back->User(0).StoredPassword(), sealedUser);
}

TEST_F(Login, UnattendedDialogLogsInByItselfAndRetriesAfterAFailure) {
    writeFile("Config/Servers.xml", kServers);
    writeFile("Config/Version.xml", kVersion);
    TfmLogin::AutoLogin = true;
    // The first call fails and the second succeeds, which gives the two calls expected below. No
    // steps are needed, as the dialog acts by itself.
    driver.failing = 1;
    EXPECT_TRUE(ExecuteLogin());
    EXPECT_EQ(driver.calls.size(), 2u);
}

// Unattended, the dialog gives up after its tries, or at once without a server to log in to, and
// says so; the program then ends with its own status.
TEST_F(Login, UnattendedDialogGivesUpAfterItsTries) {
    writeFile("Config/Version.xml", kVersion);
    const struct {
        const char* name;
        bool servers;
        size_t tries;
    } cases[] = {{"refused every time", true, 2}, {"no server list", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one directory, so the list written for the first must go before the
        // second, which needs it missing.
        std::filesystem::remove(dir / "Config" / "Servers.xml");
        if (c.servers) writeFile("Config/Servers.xml", kServers);
        driver.calls.clear();
        // Far above the limit of 2 tries, so no attempt in the loop can succeed.
        driver.failing = 100;
        TfmLogin::AutoLogin = true;
        TfmLogin::MaxAutoLogins = 2;
        EXPECT_FALSE(ExecuteLogin());
        EXPECT_TRUE(TfmLogin::LoginGivenUp);
        EXPECT_EQ(driver.calls.size(), c.tries);
    }
    // A later login starts with a clean slate.
    writeFile("Config/Servers.xml", kServers);
    driver.calls.clear();
    driver.failing = 0;
    // AutoLogin is still true and the limit still 2 from the loop. LoginGivenUp is also still true
    // at this point, so the login itself has to clear it.
    EXPECT_TRUE(ExecuteLogin());
    EXPECT_FALSE(TfmLogin::LoginGivenUp);
}

// The user id against the kernel's own list of adapters, in index order.
TEST(UserId, FirstAdapterWithAHardwareAddress) {
    // The colons are dropped and the letters put in upper case, so "2b" becomes "2B". Empty or
    // non-hexadecimal input leaves the bare prefix.
    EXPECT_EQ(MacUserIDFromAddress("00:1A:2b:3C:4D:5E"), "Mac_001A2B3C4D5E");
    EXPECT_EQ(MacUserIDFromAddress(""), "Mac_");
    EXPECT_EQ(MacUserIDFromAddress("zz:01"), "Mac_");

    std::vector<std::pair<int, std::string>> adapters;
    if (DIR* d = ::opendir("/sys/class/net")) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::ifstream idx("/sys/class/net/" + name + "/ifindex"),
                addr("/sys/class/net/" + name + "/address");
            // These starting values stay in place when a file cannot be opened; an adapter without
            // a readable address is then skipped below.
            int index = 0;
            std::string address;
            idx >> index;
            addr >> address;
            std::ifstream type("/sys/class/net/" + name + "/type");
            int arp = 0;
            type >> arp;
            // An address made up of zeros and colons alone, such as 00:00:00:00:00:00, identifies
            // no hardware and is left out.
            if (arp == 772 || address.empty() || address.find_first_not_of("0:") == std::string::npos)
                continue;
            adapters.push_back({index, address});
        }
        ::closedir(d);
    }
    // readdir gives no fixed order. Pairs compare by their first member, so the adapter with the
    // lowest index comes to the front.
    std::sort(adapters.begin(), adapters.end());
    const QString expected = adapters.empty()
                                 ? QString("Mac_")
                                 : "Mac_" + QString::fromStdString(adapters[0].second).remove(':').toUpper();
    EXPECT_EQ(MacUserID(), expected);
}

}  // namespace

namespace {

TEST_F(Login, PictureOfTheDialogShowsTheServerList) {
    writeFile("Config/Servers.xml", kServers);
    writeFile("Config/Version.xml", kVersion);
    QImage picture;
    // The result is ignored, since the steps always reject the dialog; the picture has to be taken
    // before that, while the dialog is open.
    run([&](TfmLogin& d) {
        settle();  // pending layouts and paints
        picture = d.grab().toImage();
        d.reject();
    });
    ASSERT_FALSE(picture.isNull());
    // The yellow text of the selected line lies inside the designed area.
    bool yellow = false;
    // Both loop conditions test the flag, so the search ends at the first pixel of exactly that
    // yellow.
    for (int y = 0; y < picture.height() && !yellow; ++y)
        for (int x = 0; x < picture.width() && !yellow; ++x)
            yellow = QColor(picture.pixel(x, y)) == QColor(Qt::yellow);
    EXPECT_TRUE(yellow);
    // Saving a picture does not create missing folders, and this call does no harm when the folder
    // is already there.
    fs::create_directories(fs::current_path() / "artifacts");
    EXPECT_TRUE(picture.save(
        QString::fromStdString((fs::current_path() / "artifacts" / "login-dialog.png").string())));
}

}  // namespace
