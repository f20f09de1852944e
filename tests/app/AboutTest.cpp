// The about box: the version of the version file, the maker's address from the settings (only
// http and https), its picture, and the maker's site opening in no outside browser.
#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "Global.h"
#include "appTestSupport.h"
#include "ufmAbout.h"
#include "ufmLogin.h"
#include "ufmMarrowby.h"

namespace fs = std::filesystem;

namespace {

// Notes every address that would open in an outside browser.
class TOutsideBrowser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void open(const QUrl& AUrl) { Opened << AUrl; }
};

class About : public AppTest {};

TEST_F(About, MakerAddressComesFromTheSettings) {
    struct {
        const char* ini;  // nullptr: no settings file
        const char* address;
    } cases[] = {
        {nullptr, TfmAbout::kDefaultMakerUrl},
        {"[Help]\nMakerUrl=https://maker.example.cn/\n", "https://maker.example.cn/"},
        {"[help]\nmakerurl=http://m.example.cn\n", "http://m.example.cn"},  // names as in any profile file
        {"[Help]\nMakerUrl=javascript:alert(1)\n", TfmAbout::kDefaultMakerUrl},
        {"[Help]\nMakerUrl=file:///etc/passwd\n", TfmAbout::kDefaultMakerUrl},
        {"[Help]\nMakerUrl=\n", TfmAbout::kDefaultMakerUrl},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "Config/Marrowby.ini");
        if (c.ini) writeFile("Config/Marrowby.ini", c.ini);
        EXPECT_EQ(TfmAbout::MakerAddress().toStdString(), c.address) << (c.ini ? c.ini : "(none)");
    }
}

// One version: the login dialog's caption and the about box show the text of the version file.
TEST_F(About, ShowsTheVersionFilesVersionAsTheLoginDoesAndClosesWithOk) {
    writeFile("Config/Version.xml",
              "<lastversion><version>V3.0a</version><update>2012-05-01</update></lastversion>");
    writeFile("Config/Servers.xml",
              "<Servers><area name=\"本机\"><Srv host=\"127.0.0.1\" port=\"1\"/></area></Servers>");
    QString caption;
    {
        TfmLogin login;
        login.LoadLoginData();
        caption = login.windowTitle();
    }
    EXPECT_EQ(caption.toStdString(), "Quelmar智能财经终端 vV3.0a");
    QImage picture;
    bool modulesHidden = false;
    QString version, link;
    auto look = [&] {
        auto* box = qobject_cast<TfmAbout*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle().toStdString(), "关于Quelmar");
        version = box->lbl2->text();
        link = box->lblLink->text();
        modulesHidden = !box->lblModules->isVisible() && !box->lstModules->isVisible();
        spinFor(50);
        picture = box->grab().toImage();
        box->btnOk->click();
    };
    QTimer::singleShot(0, look);
    ShowAboutBox();
    EXPECT_EQ(version.toStdString(), "V3.0a");
    EXPECT_TRUE(caption.endsWith(QStringLiteral("v") + version));
    EXPECT_TRUE(link.contains(QString::fromLatin1(TfmAbout::kDefaultMakerUrl)));
    EXPECT_TRUE(modulesHidden);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(463, 434));
    fs::create_directories(fs::current_path() / "artifacts");
    EXPECT_TRUE(
        picture.save(QString::fromStdString((fs::current_path() / "artifacts" / "about-box.png").string())));

    // Before any login the about box reads the file itself.
    Global().G_Version.clear();
    version.clear();
    QTimer::singleShot(0, look);
    ShowAboutBox();
    EXPECT_EQ(version.toStdString(), "V3.0a");
    Global().G_Version.clear();
}

// The maker's site opens in the terminal's own web window, from the about box's link (which closes
// the box) and from the menu entry "Velmora": never in an outside browser.
TEST_F(About, TheMakersSiteOpensInNoOutsideBrowser) {
    TOutsideBrowser outside;
    for (const char* scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &outside, "open");
    writeFile("Config/Marrowby.ini", "[Help]\nMakerUrl=http://127.0.0.1:9/maker/\n");
    bool closedByLink = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<TfmAbout*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->lblLink->text().contains(QStringLiteral("http://127.0.0.1:9/maker/")));
        emit box->lblLink->linkActivated(QStringLiteral("http://127.0.0.1:9/maker/"));
        closedByLink = waitUntil([&] { return !box->isVisible(); }, 10000);
        if (!closedByLink) box->reject();
    });
    ShowAboutBox();
    EXPECT_TRUE(closedByLink);
    {
        TfmMarrowby window;
        auto* maker = window.findChild<QAction*>(QStringLiteral("actMaker"));
        ASSERT_NE(maker, nullptr);
        EXPECT_EQ(maker->text(), QStringLiteral("Velmora"));
        maker->trigger();
        settle();
    }
    for (const char* scheme : {"http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    EXPECT_TRUE(outside.Opened.isEmpty()) << outside.Opened.front().toString().toStdString();
}

}  // namespace

#include "AboutTest.moc"
