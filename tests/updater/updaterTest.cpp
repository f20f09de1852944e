// The update program's window and HTTP client against real peers on 127.0.0.1: nginx serving a
// fixture folder (made with Python's zlib and md5sum), the same through tinyproxy, microsocks and
// Dante, and the fault server for what no real server does. The window runs offscreen with a
// prompt that records questions instead of showing them.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <QProcess>
#include <QUrl>
#include "IniFiles.h"
#include "LocalMessage.h"
#include "RTLExProcessor.h"
#include "UpdateFiles.h"
#include "protectedPassword.h"
#include "uHttpDown.h"
#include "uHttpDownProxyCfg.h"
#include "updaterPeers.h"

using namespace updpeers;

// gtest finds PrintTo by argument-dependent lookup, so the overload has to stand in the namespace
// of QString, which these macros open and close when Qt is built with one. Without it a failed
// comparison would not print readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// ini() writes this ID into update.ini and args() passes it on the command line. The two must
// agree exactly, letter case included, or Start() refuses the run.
const char* kGuid = "{6F1C2B7A-0D4E-4C1B-9A53-2E7D8C9F0A11}";

using testsupport::app;

class Env : public ::testing::Environment {
public:
    void SetUp() override {
        // The folders are redirected first, so that app() and whatever runs after it already see
        // the private ones.
        isolateUserFolders();
        app();
    }
};
// The variable exists only to make the registration happen during static initialisation, before
// the tests run. gtest takes ownership of the Env and deletes it.
[[maybe_unused]] auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Env);

// Records what the window asks for and replies with preset values. EndProgram() only sets a flag,
// so the test process survives the end of a run and can wait for that flag.
struct TestPrompt : TUpdatePrompt {
    QStringList infos, questions, started;
    bool answer = false;
    bool ended = false;
    bool startOk = true;
    void Information(QWidget*, const QString& text, const QString&) override { infos << text; }
    bool Question(QWidget*, const QString& text, const QString&) override {
        questions << text;
        return answer;
    }
    bool StartProgram(const QString& p, const QString&) override {
        started << p;
        return startOk;
    }
    void EndProgram() override { ended = true; }
};

QString md5Of(const QString& path) {
    return QString::fromStdString(FileMD5(path.toStdString()));
}

// Each test gets a fresh installation of V3.0a in root/Velmora, while one nginx serves the shared
// fixture folder. A test usually builds a list with list(), passes its URL to run() and then
// checks the log, the job rows and the installed files. outside.txt lies beside the installation,
// so a write that escapes the program folder shows up as a change to it.
class Updater : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(fixtureDir().isEmpty()) << "makeFixture.py failed";
        nginx = new Peer;
        ASSERT_TRUE(startNginx(*nginx, fixtureDir())) << nginx->error().toStdString();
    }
    // The suites derived from this class inherit both static functions, and gtest calls them once
    // per suite. Each suite therefore starts its own nginx, and the pointer is cleared in between.
    static void TearDownTestSuite() {
        delete nginx;
        nginx = nullptr;
    }

    void SetUp() override {
        // The pointer is still null when SetUpTestSuite() stopped at an empty fixture folder.
        // Stopping here keeps the helpers from asking a null nginx for its port.
        ASSERT_TRUE(nginx);
        inst = root.path() + "/Velmora";
        QDir().mkpath(inst + "/config");
        QFile::copy(QUILLON_PATH, inst + "/libQuillon.so");
        writeText(inst + "/config/Version.xml",
                  "<lastversion><version>V3.0a</version><update>2012-05-01</update></lastversion>");
        writeText(inst + "/UserData/LoginInfo.xml", "<LoginInfo><User Name=\"a\"/></LoginInfo>");
        writeText(root.path() + "/outside.txt", "outside");
        ini("");
    }
    // The window has to go before the servers it talks to. In UpdaterFaults the member fault is
    // destroyed before the members of this base class, so without the reset the window would
    // outlive its server.
    void TearDown() override { form.reset(); }

    // Replaces the whole update.ini. The extra text lands at the end of [Config], so it must
    // consist of complete lines such as "MaxInflatedMB=2\r\n"; without the line end the [Recent]
    // header would be glued to it.
    void ini(const QString& extra, const QString& updateList = {}) {
        // All three values go in through one arg() call, which does not scan inserted text again.
        // A percent sequence in a list URL therefore stays as it is.
        writeText(inst + "/update.ini",
                  QString("[Config]\r\nID=%1\r\nTestHost=127.0.0.1\r\nTestPort=1\r\n%2"
                          "[Recent]\r\nUpdateList=%3\r\nUpdateDll=libQuillon.so\r\n"
                          "VersionFile=config\\Version.xml\r\nProxyFile=UserData\\LoginInfo.xml\r\n"
                          "ExecApp=Marrowby\r\n")
                      .arg(kGuid, extra, updateList)
                      .toUtf8());
    }
    static QString url(quint16 port, const QString& path) {
        return QString("http://127.0.0.1:%1/%2").arg(port).arg(path);
    }
    static QString nginxUrl(const QString& path) { return url(nginx->port(), path); }
    // One <f/> entry of a payload, served from `base` (a URL folder ending with "/").
    static QString entry(const QString& name, const QString& base = {}) {
        // at() throws for an unknown name, so a misspelt payload fails the test instead of
        // producing an empty entry. Only a compressed payload gets a dest_MD5, because its
        // installed bytes differ from the served ones; otherwise the attribute is left empty and
        // src_MD5 is the only digest.
        const Payload& p = payloads().at(name);
        const QString b = base.isEmpty() ? nginxUrl("files/") : base;
        return QString("<f dest=\"%1\" dest_MD5=\"%2\" src=\"%3%4\" src_MD5=\"%5\"/>")
            .arg(p.name, p.compressed ? p.md5 : QString(), b, p.served, p.servedMd5);
    }
    // Writes a list into the served folder and answers its URL.
    QString list(const QString& body, const QString& version = "V3.1", const QString& extraRoot = {}) {
        // The counter gives each list a file of its own, so a test can prepare several lists, or
        // sign one of them, without touching the others. The body is inserted as raw XML and has
        // to be escaped by the caller where needed.
        static int n = 0;
        const QString name = QString("lists/%1-%2.xml").arg(::getpid()).arg(++n);
        writeText(fixtureDir() + "/" + name, QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list "
                                                     "version=\"%1\" LastTime=\"2013-01-02\"%2>%3</list>")
                                                 .arg(version, extraRoot, body)
                                                 .toUtf8());
        return nginxUrl(name);
    }
    // With the default handle "0" a run installs without a main window having to answer. A test
    // that wants the question asked passes the handle its FakeMainWindow listens on.
    QStringList args(const QString& appHandle = "0") const {
        return {QString("ID=") + kGuid,
                "AppHandle=" + appHandle,
                "AppMessage=33104",
                "UpdateDll=libQuillon.so",
                "VerFile=config\\Version.xml",
                "ProxyFile=UserData\\LoginInfo.xml",
                "ExeApp=Marrowby",
                "AppPath=" + inst};
    }
    // Builds the window and starts a run with the command line; waits until the run is over.
    void run(const QString& listUrl, const QStringList& a, int ms = 20000) {
        // The list URL and iniExtra reach the program only through update.ini, so the file is
        // written before the window is built and started.
        ini(iniExtra, listUrl);
        prompt = new TestPrompt;
        prompt->answer = answer;
        // The new window is built before the assignment destroys the old one. A test that runs
        // more than once calls form.reset() first, or two windows would exist at the same time.
        form = std::make_unique<TfmHttpDown>(inst, prompt);
        ASSERT_TRUE(form->Start(a));
        // A run is over either when Updating is cleared or when the program would have ended,
        // which the prompt merely records. A failed ASSERT leaves only run(), not the calling
        // test, so the test's own checks still execute afterwards.
        ASSERT_TRUE(waitUntil([&] { return !form->Settings().Updating || prompt->ended; }, ms))
            << lastLog().toStdString();
    }
    QStringList logRows() const {
        QStringList rows;
        for (int i = 0; i < form->lstLog->topLevelItemCount(); ++i)
            rows << form->lstLog->topLevelItem(i)->text(1);
        return rows;
    }
    // Answers an empty string when there is no window or no row, so it can be used in failure
    // messages at any point.
    QString lastLog() const {
        const QStringList r = form ? logRows() : QStringList();
        return r.isEmpty() ? QString() : r.last();
    }
    QString rowState(int i) const { return form->lstJob->topLevelItem(i)->text(TfmHttpDown::jcState); }
    QString version() const {
        return QString::fromStdString(GetAppVer((inst + "/config/Version.xml").toStdString(),
                                                (inst + "/libQuillon.so").toStdString(), inst.toStdString()));
    }
    // Compares with the state SetUp() created, so it only fits before the first successful install
    // of a test. Files left in the Update folder do not count as installed.
    void expectNothingInstalled() {
        EXPECT_EQ(version(), "V3.0a");
        for (const auto& [name, p] : payloads())
            EXPECT_FALSE(QFile::exists(inst + "/" + name)) << name.toStdString();
        EXPECT_EQ(readText(root.path() + "/outside.txt"), "outside");
    }

    static Peer* nginx;
    QTemporaryDir root;
    QString inst;
    QString iniExtra;
    bool answer = false;
    TestPrompt* prompt = nullptr;
    std::unique_ptr<TfmHttpDown> form;
};
Peer* Updater::nginx = nullptr;

TEST_F(Updater, FullRunDownloadsChecksInflatesInstallsAndRecordsTheVersion) {
    answer = true;
    const QStringList files = {"readme.txt", "empty.dat", "bin/Marrowby.dat", "config/layout.xml"};
    QString body = "<UpdateFiles>";
    for (const QString& f : files) body += entry(f);
    // This entry is an element named g and has no digest at all. It must still be treated as a
    // fifth file: the job list, the progress bar and the installed plain.txt are checked for it
    // below.
    body += "<g dest=\"plain.txt\" src=\"" + nginxUrl("files/readme.txt") + "\"/></UpdateFiles>";
    QStringList a = args();
    a.last() = "AppPath=" + inst;  // without the trailing slash
    run(list(body), a);

    EXPECT_EQ(form->Settings().UpdatePath, inst + "/Update/");
    ASSERT_EQ(form->lstJob->topLevelItemCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rowState(i), QString::fromUtf8("完成")) << i;
    for (const QString& f : files) EXPECT_EQ(md5Of(inst + "/" + f), payloads().at(f).md5) << f.toStdString();
    EXPECT_EQ(md5Of(inst + "/plain.txt"), payloads().at("readme.txt").md5);
    // Compressed downloads are deleted once inflated and checked.
    EXPECT_FALSE(QFile::exists(inst + "/Update/bin/" + payloads().at("bin/Marrowby.dat").md5));
    EXPECT_EQ(version(), "V3.1");
    EXPECT_NE(readText(inst + "/config/Version.xml").indexOf("<update>2013-01-02</update>"), -1);
    EXPECT_TRUE(logRows().contains(QString::fromUtf8("更新完成！ ")));
    EXPECT_TRUE(logRows().contains(QString::fromUtf8("更新 ") + inst + "/Update/readme.txt"));
    EXPECT_EQ(prompt->questions, QStringList{QString::fromUtf8("已更新至最新版本, 确定要运行吗?")});
    EXPECT_EQ(prompt->started, QStringList{inst + "/Marrowby"});
    EXPECT_TRUE(prompt->ended);
    EXPECT_EQ(form->prgbrAll->value(), 5);
    // One kept-alive connection carried the list and every file.
    EXPECT_EQ(form->Http()->ConnectCount(), 1);
}

TEST_F(Updater, UpToDateListEndsTheRunQuietly) {
    // The list offers a file that is not installed, yet no job row may appear: equal version
    // strings alone end the run.
    run(list("<UpdateFiles>" + entry("readme.txt") + "</UpdateFiles>", "V3.0a"), args());
    EXPECT_EQ(lastLog(), QString::fromUtf8("当前已是最新版本 Cur=V3.0a New=V3.0a"));
    EXPECT_EQ(form->lstJob->topLevelItemCount(), 0);
    EXPECT_FALSE(prompt->ended);
    EXPECT_TRUE(prompt->infos.isEmpty());

    // Started by hand: a message box and the end of the program.
    ini("", list("", "V3.0a"));
    auto* byHand = new TestPrompt;
    TfmHttpDown f2(inst, byHand);
    ASSERT_TRUE(f2.Start({}));
    ASSERT_TRUE(waitUntil([&] { return byHand->ended; }, 60000));
    EXPECT_EQ(byHand->infos, QStringList{QString::fromUtf8("当前已是最新版本")});
}

TEST_F(Updater, BaseVersionsAreComparedWithoutRegardToCase) {
    answer = false;
    // The list names v3.0A while V3.0a is installed, so the run goes ahead only if letter case is
    // ignored.
    run(list("<UpdateInfo><a><BaseVersion>v3.0A</BaseVersion></a></UpdateInfo><UpdateFiles>" +
             entry("readme.txt") + "</UpdateFiles>"),
        args());
    EXPECT_EQ(md5Of(inst + "/readme.txt"), payloads().at("readme.txt").md5);
    EXPECT_EQ(version(), "V3.1");

    form.reset();
    // The first run left V3.1 installed, so V2.0 does not match, and the element without a
    // BaseVersion must not count as a match either. The list is numbered V3.2 because V3.1 would
    // already end the run as up to date, before this check could show.
    run(list("<UpdateInfo><a><BaseVersion>V2.0</BaseVersion></a><b/></UpdateInfo><UpdateFiles>" +
                 entry("empty.dat") + "</UpdateFiles>",
             "V3.2"),
        args());
    EXPECT_EQ(lastLog(), QString::fromUtf8("当前版本不支持更新"));
    EXPECT_FALSE(QFile::exists(inst + "/empty.dat"));
    EXPECT_EQ(version(), "V3.1");
}

TEST_F(Updater, FilesAlreadyInPlaceAreNotDownloadedAgain) {
    // Installed and current: no row. In the update folder and checked: a row "完成" at once.
    QFile::copy(fixtureDir() + "/files/readme.txt", inst + "/readme.txt");
    // The unpacked file is put where the program would have inflated it. Its digest equals the
    // dest_MD5 that entry() writes, so the run can finish the row at once and only has to install
    // the file.
    QDir().mkpath(inst + "/Update/bin");
    {
        QProcess py;
        py.start(
            findProgram("python3"),
            {"-c",
             "import zlib,sys;open(sys.argv[2],'wb').write(zlib.decompress(open(sys.argv[1],'rb').read()))",
             fixtureDir() + "/files/bin/Marrowby.dat.z", inst + "/Update/bin/Marrowby.dat"});
        ASSERT_TRUE(py.waitForFinished(10000));
    }
    const Payload& r = payloads().at("readme.txt");
    // The digest of the installed file has to settle this entry by itself: src leads to
    // nothing-here instead of the payload, so fetching it could not give the right bytes.
    const QString readme = QString("<f dest=\"readme.txt\" dest_MD5=\"%1\" src=\"%2\"/>")
                               .arg(r.md5, nginxUrl("files/nothing-here"));
    run(list("<UpdateFiles>" + readme + entry("bin/Marrowby.dat") + "</UpdateFiles>"), args());
    ASSERT_EQ(form->lstJob->topLevelItemCount(), 1);
    EXPECT_EQ(form->lstJob->topLevelItem(0)->text(TfmHttpDown::jcPercent), "100%");
    EXPECT_EQ(rowState(0), QString::fromUtf8("完成"));
    EXPECT_EQ(md5Of(inst + "/bin/Marrowby.dat"), payloads().at("bin/Marrowby.dat").md5);
    EXPECT_EQ(version(), "V3.1");
}

TEST_F(Updater, MissingFileEndsTheRunAndInstallsNothing) {
    const QString missing = "<f dest=\"gone.txt\" src=\"" + nginxUrl("files/gone.txt") + "\"/>";
    // The missing file stands between two good ones. readme.txt comes before the failure and must
    // stay uninstalled all the same, so installing may not begin until every download has
    // succeeded.
    run(list("<UpdateFiles>" + entry("readme.txt") + missing + entry("empty.dat") + "</UpdateFiles>"),
        args());
    EXPECT_EQ(rowState(1), QString::fromUtf8("下载失败"));
    EXPECT_TRUE(logRows().contains(QString::fromUtf8("gone.txt 下载失败 ResponseCode: 404")));
    expectNothingInstalled();
    EXPECT_FALSE(form->Settings().Updating);
}

TEST_F(Updater, ListProblemsAreReported) {
    struct Case {
        QString url;
        QString log;
    };
    writeText(fixtureDir() + "/lists/broken.xml", "<list version=\"2\"><UpdateFiles>");
    writeText(fixtureDir() + "/lists/noroot.xml", "<?xml version=\"1.0\"?>");
    // The rows cover a list that is not there, a list URL with https, a file src with ftp inside a
    // readable list, XML that breaks off before its closing tags, and a document without a root
    // element. The https and ftp addresses are expected to end with the same error number.
    const Case cases[] = {
        {nginxUrl("lists/none.xml"), "ResponseCode = 404"},
        {"https://127.0.0.1/list.xml", QString::fromUtf8("网络发生错误 SocketError: 2003")},
        {list("<UpdateFiles><f dest=\"a.txt\" src=\"ftp://127.0.0.1/a.txt\"/></UpdateFiles>"),
         QString::fromUtf8("网络发生错误 SocketError: 2003")},
        {nginxUrl("lists/broken.xml"), QString::fromUtf8("更新列表文件异常, 更新取消! (")},
        {nginxUrl("lists/noroot.xml"), QString::fromUtf8("列表文件不可用!")},
    };
    for (const Case& c : cases) {
        form.reset();
        run(c.url, args());
        // Only the beginning is compared, because the row for the broken list goes on after its
        // opening bracket.
        EXPECT_TRUE(lastLog().startsWith(c.log)) << lastLog().toStdString();
    }
    // No installed version: the version library answers nothing.
    QFile::remove(inst + "/config/Version.xml");
    form.reset();
    run(list(""), args());
    EXPECT_EQ(lastLog(), QString::fromUtf8("更新列表文件异常, 更新取消! (获取版本号失败)"));
}

TEST_F(Updater, MaliciousListsInstallNothingAndTouchNothingOutside) {
    // The limit matters for the last case only. That entry carries the digests from the manifest,
    // so it has to be stopped by its inflated size and not by a digest mismatch.
    iniExtra = "MaxInflatedMB=2\r\n";
    const Payload& b = payloads().at("bomb.bin");
    // A good entry precedes the bad one in each list, which shows that one bad entry keeps the
    // whole list from being installed.
    const QString good = entry("readme.txt");
    const QString srcOf = nginxUrl("files/readme.txt");
    // The first three destinations leave the program folder by a relative path, an absolute path,
    // and a climb hidden behind a folder: a/../../outside.txt resolves to ../outside.txt. The next
    // two misuse dest_MD5, which also names the compressed download below Update/ and so must be a
    // real digest before it becomes part of a path.
    const QString cases[] = {
        "<f dest=\"../outside.txt\" src=\"" + srcOf + "\"/>",
        "<f dest=\"" + root.path() + "/outside.txt\" src=\"" + srcOf + "\"/>",
        "<f dest=\"a/../../outside.txt\" src=\"" + srcOf + "\"/>",
        "<f dest=\"x.txt\" dest_MD5=\"../../../outside.txt\" src=\"" + srcOf + "\"/>",
        "<f dest=\"x.txt\" dest_MD5=\"not-a-digest\" src=\"" + srcOf + "\"/>",
        QString("<f dest=\"bomb.bin\" dest_MD5=\"%1\" src=\"%2\" src_MD5=\"%3\"/>")
            .arg(b.md5, nginxUrl("files/" + b.served), b.servedMd5),
    };
    for (const QString& bad : cases) {
        form.reset();
        run(list("<UpdateFiles>" + good + bad + "</UpdateFiles>"), args());
        expectNothingInstalled();
        EXPECT_FALSE(QFile::exists(inst + "/Update/bomb.bin")) << bad.toStdString();
        EXPECT_FALSE(QFile::exists(root.path() + "/x.txt"));
        EXPECT_TRUE(logRows().last().contains(QString::fromUtf8("更新取消")) ||
                    logRows().last().contains(QString::fromUtf8("校验失败(2): inflates to more than")))
            << logRows().last().toStdString();
    }
}

// Folders of the program folder that are links to elsewhere: nothing is downloaded, inflated or
// installed there, whichever step would have written through them.
TEST_F(Updater, NothingIsWrittenThroughAFolderLinkOutOfTheProgramFolder) {
    struct Case {
        const char* what;
        QString link;  // below the program folder
        QString entry;
        const char* says;
    };
    const Case cases[] = {
        {"installed into a linked folder", "plugins",
         "<f dest=\"plugins/readme.txt\" src=\"" + nginxUrl("files/readme.txt") + "\"/>",
         "指向程序目录之外！"},
        {"downloaded into a linked folder", "Update/bin", entry("bin/Marrowby.dat"), "(指向程序目录之外)"},
        {"the whole update folder a link", "Update", entry("readme.txt"), "(指向程序目录之外)"},
    };
    const QString away = root.path() + "/away";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.reset();
        // Clears what the previous case left. removeRecursively() deletes a link inside the folder
        // without following it, but it cannot remove Update when that is itself a link, so
        // QFile::remove() follows for it and for plugins.
        QDir(inst + "/Update").removeRecursively();
        QFile::remove(inst + "/Update");
        QFile::remove(inst + "/plugins");
        QDir(away).removeRecursively();
        QDir().mkpath(away);
        // Creates only the parent of the link: for Update/bin that is Update, for the other two
        // the program folder that already exists. The name of the link itself must stay free, or
        // QFile::link() fails.
        QDir().mkpath(QFileInfo(inst + "/" + c.link).path());
        ASSERT_TRUE(QFile::link(away, inst + "/" + c.link));
        answer = true;
        // The ordinary readme.txt entry in front of the linked one must not be installed either,
        // which is checked below together with the unchanged version.
        run(list("<UpdateFiles>" + entry("readme.txt") + c.entry + "</UpdateFiles>"), args());
        EXPECT_TRUE(QDir(away).isEmpty()) << QDir(away).entryList().join(' ').toStdString();
        EXPECT_EQ(version(), "V3.0a");
        EXPECT_FALSE(QFile::exists(inst + "/readme.txt"));
        EXPECT_TRUE(lastLog().contains(QString::fromUtf8(c.says))) << lastLog().toStdString();
    }
}

TEST_F(Updater, SignedListsWhenAKeyIsSet) {
    // sodium_init() returns 0 the first time, 1 when the library is already initialised and -1 on
    // failure, so both good results pass.
    ASSERT_GE(sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const QString key = QByteArray(reinterpret_cast<char*>(pk), sizeof pk).toBase64();
    // Writes a detached signature in base64 beside the list, under the list's name plus .sig. The
    // path of the URL is also the path below the served folder, so nginx hands out the signature
    // next to the list.
    auto sign = [&](const QString& listUrl, bool good) {
        const QString file = fixtureDir() + "/" + QUrl(listUrl).path();
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        QByteArray bytes = f.readAll();
        // The bad signature is well formed and made with the right key, but over the list plus one
        // space. It therefore fails only because it does not cover the bytes that are served.
        if (!good) bytes += " ";
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(bytes.constData()),
                             bytes.size(), sk);
        writeText(file + ".sig", QByteArray(reinterpret_cast<char*>(sig), sizeof sig).toBase64() + "\n");
    };
    iniExtra = "ListPublicKey=" + key + "\r\n";
    const QString body = "<UpdateFiles>" + entry("readme.txt") + "</UpdateFiles>";

    const QString unsignedList = list(body);
    run(unsignedList, args());
    // The 404 belongs to the .sig file, since the list itself is there. A missing signature is
    // reported differently from a wrong one.
    EXPECT_EQ(lastLog(), QString::fromUtf8("更新列表没有签名, 更新取消! ResponseCode = 404"));
    expectNothingInstalled();

    const QString badList = list(body);
    sign(badList, false);
    form.reset();
    run(badList, args());
    EXPECT_EQ(lastLog(), QString::fromUtf8("更新列表签名无效, 更新取消!"));
    expectNothingInstalled();

    const QString goodList = list(body);
    sign(goodList, true);
    form.reset();
    run(goodList, args());
    EXPECT_TRUE(logRows().contains(QString::fromUtf8("更新列表签名有效")));
    EXPECT_EQ(version(), "V3.1");

    // Without a key the list is taken as it is, and the log says it was not checked.
    iniExtra.clear();
    form.reset();
    run(list(body, "V3.2"), args());
    EXPECT_TRUE(logRows().contains(QString::fromUtf8("更新列表未签名 (未设置公钥)")));
    EXPECT_EQ(version(), "V3.2");
}

// ---- through real proxies ----

struct ProxyCase {
    ProxyPeer kind;
    // The number written as ProxyType into the login file: 1 for tinyproxy, 2 for Dante as SOCKS4
    // and 4 for microsocks in the cases below.
    int type;
    bool auth;
    const char* name;
};

class UpdaterProxy : public Updater, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(UpdaterProxy, UpdateThroughTheProxyOfTheLoginFile) {
    const ProxyCase c = GetParam();
    Peer proxy;
    ASSERT_EQ(startProxy(proxy, c.kind), "");
    // User and password are written in every case; ProxyAuth alone says whether they apply. The
    // password goes in protected, so the authenticated case also depends on the program recovering
    // it.
    writeText(
        inst + "/UserData/LoginInfo.xml",
        QString("<LoginInfo><User ProxyType=\"%1\" ProxyHost=\"127.0.0.1\" ProxyPort=\"%2\" ProxyAuth=\"%3\" "
                "ProxyUser=\"%4\" ProxyPassword=\"%5\"/></LoginInfo>")
            .arg(c.type)
            .arg(proxy.port())
            .arg(c.auth ? "True" : "False", kProxyUser,
                 QString::fromStdString(platform::protectPassword(kProxyPass)))
            .toUtf8());
    run(list("<UpdateFiles>" + entry("readme.txt") + entry("bin/Marrowby.dat") + "</UpdateFiles>"), args());
    // nginx can be reached directly as well, so a finished download alone does not prove that the
    // proxy was used. The proxy type in the client shows that the login file was applied.
    EXPECT_EQ(form->Http()->Proxy().FProxyType, c.type);
    EXPECT_EQ(md5Of(inst + "/bin/Marrowby.dat"), payloads().at("bin/Marrowby.dat").md5)
        << lastLog().toStdString();
    EXPECT_EQ(version(), "V3.1");
    // tinyproxy's log gives direct evidence, and it shows that a tunnel is opened with CONNECT
    // even for plain http addresses.
    if (c.kind == ProxyPeer::Tinyproxy) {
        EXPECT_NE(readText(proxy.dir() + "/tp.log").indexOf("CONNECT"), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Proxies, UpdaterProxy,
                         ::testing::Values(ProxyCase{ProxyPeer::Tinyproxy, 1, false, "tinyproxy"},
                                           ProxyCase{ProxyPeer::Microsocks, 4, false, "microsocks"},
                                           ProxyCase{ProxyPeer::MicrosocksAuth, 4, true, "microsocksAuth"},
                                           ProxyCase{ProxyPeer::Dante, 2, false, "danteSocks4"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Updater, ProxyRefusingTheCredentialsEndsTheRun) {
    Peer proxy;
    ASSERT_EQ(startProxy(proxy, ProxyPeer::MicrosocksAuth), "");
    // The proxy runs and can be reached and the user name is right, so the password is the only
    // reason left for the run to fail.
    writeText(
        inst + "/UserData/LoginInfo.xml",
        QString(
            "<LoginInfo><User ProxyType=\"4\" ProxyHost=\"127.0.0.1\" ProxyPort=\"%1\" ProxyAuth=\"True\" "
            "ProxyUser=\"%2\" ProxyPassword=\"wrong\"/></LoginInfo>")
            .arg(proxy.port())
            .arg(kProxyUser)
            .toUtf8());
    run(list("<UpdateFiles>" + entry("readme.txt") + "</UpdateFiles>"), args());
    EXPECT_EQ(lastLog(), QString::fromUtf8("网络发生错误 SocketError: 2004"));
    expectNothingInstalled();
}

// ---- faults of the server ----

class UpdaterFaults : public Updater {
protected:
    // The base class builds the installation first. Lists still come from nginx; only entries
    // given a faultBase() address go to the fault server, which serves the same fixture folder.
    void SetUp() override {
        Updater::SetUp();
        ASSERT_TRUE(startFaultServer(fault, fixtureDir())) << fault.error().toStdString();
    }
    // The mode is the first part of the path, as in short/files/readme.txt, so each entry of a
    // list can ask for its own behaviour from one server.
    QString faultBase(const QString& mode) const { return url(fault.port(), mode + "/files/"); }
    int connections() const { return readText(fixtureDir() + "/connections.txt").trimmed().toInt(); }
    Peer fault;
};

TEST_F(UpdaterFaults, ResponsesThatStillReadWellInstall) {
    for (const QString mode : {"split", "lower", "closeafter"}) {
        form.reset();
        // The previous mode installed both files and V3.1. Unless the files, the Update folder and
        // the version are put back, the next run would end as up to date and request nothing.
        QFile::remove(inst + "/bin/Marrowby.dat");
        QFile::remove(inst + "/readme.txt");
        QDir(inst + "/Update").removeRecursively();
        writeText(inst + "/config/Version.xml",
                  "<lastversion><version>V3.0a</version><update>x</update></lastversion>");
        const int before = connections();
        run(list("<UpdateFiles>" + entry("bin/Marrowby.dat", faultBase(mode)) +
                 entry("readme.txt", faultBase(mode)) + "</UpdateFiles>"),
            args());
        EXPECT_EQ(md5Of(inst + "/bin/Marrowby.dat"), payloads().at("bin/Marrowby.dat").md5)
            << mode.toStdString() << " " << lastLog().toStdString();
        EXPECT_EQ(md5Of(inst + "/readme.txt"), payloads().at("readme.txt").md5) << mode.toStdString();
        EXPECT_EQ(version(), "V3.1") << mode.toStdString();
        // A server that closes after each response gets a new connection for the next request.
        if (mode == "closeafter") {
            // One connection for each of the two files. The list came from nginx and is not in
            // this count.
            EXPECT_EQ(connections() - before, 2);
        }
    }
}

TEST_F(UpdaterFaults, BrokenResponsesAreReportedAndInstallNothing) {
    // Keeps the wait for an answer at 1.5 seconds, well within the 20 seconds run() allows.
    iniExtra = "ResponseTimeout=1500\r\n";
    struct Case {
        const char* mode;
        QString log;
    };
    // The expected texts tell two kinds of failure apart: a broken exchange is logged with a
    // SocketError, a complete answer with an unwanted status with the file name and that status. A
    // redirect belongs to the second kind, so it is not followed.
    const Case cases[] = {
        {"short", QString::fromUtf8("网络发生错误 SocketError: 0")},
        {"extra", QString::fromUtf8("网络发生错误 SocketError: 2001")},
        {"chunked", QString::fromUtf8("网络发生错误 SocketError: 2001")},
        {"nolength", QString::fromUtf8("网络发生错误 SocketError: 2001")},
        {"missing", QString::fromUtf8("readme.txt 下载失败 ResponseCode: 404")},
        {"redirect", QString::fromUtf8("readme.txt 下载失败 ResponseCode: 302")},
        {"error", QString::fromUtf8("readme.txt 下载失败 ResponseCode: 503")},
        {"silent", QString::fromUtf8("网络发生错误 SocketError: 2002")},
    };
    for (const Case& c : cases) {
        form.reset();
        // Without a digest only the stray bytes in front of the second response give a short body away.
        const QString first = QString("<f dest=\"readme.txt\" src=\"%1readme.txt\"/>").arg(faultBase(c.mode));
        run(list("<UpdateFiles>" + first + entry("empty.dat", faultBase("ok")) + "</UpdateFiles>"), args());
        EXPECT_EQ(lastLog(), c.log) << c.mode;
        expectNothingInstalled();
        EXPECT_FALSE(form->Settings().Updating);
        // A download that did not complete leaves no part of itself behind.
        if (std::string(c.mode) == "short") EXPECT_FALSE(QFile::exists(inst + "/Update/readme.txt"));
    }
}

TEST_F(UpdaterFaults, DownloadLongerThanTheCapIsRefusedBeforeAByteIsWritten) {
    // One MB is counted as 1024 * 1024 bytes, which is the 1048576 in the expected message.
    iniExtra = "MaxDownloadMB=1\r\n";
    // The wait below looks only for the existence of this file, so one left from earlier would
    // satisfy it before the server has written the new count.
    QFile::remove(fixtureDir() + "/huge-sent.txt");
    const QString huge = QString("<f dest=\"readme.txt\" src=\"%1readme.txt\"/>").arg(faultBase("huge"));
    run(list("<UpdateFiles>" + entry("empty.dat", faultBase("ok")) + huge + "</UpdateFiles>"), args());
    EXPECT_EQ(lastLog(),
              QString::fromUtf8("readme.txt 下载失败: 长度 999999999999999 字节, 超过上限 1048576 字节"));
    expectNothingInstalled();
    EXPECT_FALSE(QFile::exists(inst + "/Update/readme.txt"));
    // The connection is dropped at the header: the server gets to write little of its endless body.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return QFile::exists(fixtureDir() + "/huge-sent.txt"); }, 20000));
    // 256 MiB leaves ample room for what the socket buffers swallow before the server notices the
    // closed connection, and is still tiny beside the announced 999999999999999 bytes.
    EXPECT_LT(readText(fixtureDir() + "/huge-sent.txt").trimmed().toLongLong(), 256ll << 20);
    // Within the cap the same file downloads and installs.
    form.reset();
    run(list("<UpdateFiles>" + entry("readme.txt", faultBase("ok")) + "</UpdateFiles>"), args());
    EXPECT_EQ(md5Of(inst + "/readme.txt"), payloads().at("readme.txt").md5) << lastLog().toStdString();
}

// ---- start-up and update requests ----

TEST_F(Updater, CommandLineWithoutTheRightIdStartsNothing) {
    ini("", nginxUrl("lists/none.xml"));
    // No ID at all, a different ID, and the right ID in lower case. A list URL is configured, so a
    // run that started by mistake would show up as a connection.
    for (const QStringList& a :
         {QStringList{"AppPath=/x"}, QStringList{"ID={00000000-0000-0000-0000-000000000000}"},
          QStringList{QString("ID=") + QString(kGuid).toLower()}}) {
        auto* p = new TestPrompt;
        TfmHttpDown f(inst, p);
        EXPECT_FALSE(f.Start(a));
        EXPECT_FALSE(f.Settings().Updating);
        EXPECT_EQ(f.Http()->ConnectCount(), 0);
    }
    // By hand without a list URL: the error, shown, and the end.
    ini("", "");
    auto* p = new TestPrompt;
    TfmHttpDown f(inst, p);
    // An empty command line is accepted, so Start() returns true even though the run fails at
    // once. Everything happens inside the call, which is why no wait follows.
    EXPECT_TRUE(f.Start({}));
    EXPECT_EQ(p->infos, QStringList{QString::fromUtf8("无法下载更新列表文件!")});
    EXPECT_TRUE(p->ended);
}

TEST_F(Updater, UpdateRequestsAreTakenOnlyWhenIdleAndFromTheRightCaller) {
    run(list("", "V3.0a"), args());  // up to date: idle afterwards
    const QString target = root.path() + "/Other";
    QDir().mkpath(target + "/config");
    QFile::copy(inst + "/config/Version.xml", target + "/config/Version.xml");
    // The request carries no list URL, so the new list has to be in update.ini before the message
    // is handled.
    ini("", list("<UpdateFiles>" + entry("readme.txt") + "</UpdateFiles>"));

    const TGUID id = *StringToGUID(kGuid);
    auto rec = [&](const TGUID& g) {
        TUpdateNotifyRec r = MakeUpdateNotifyRec(g, (target + "/").toStdString(), 33104, "libQuillon.so",
                                                 "config\\Version.xml", "UserData\\LoginInfo.xml");
        return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
    };
    updateipc::TWindowMessage m;
    m.Msg = WM_COPYDATA;
    m.WParam = 0;
    // The record is cut short here, and an incomplete one must be ignored even though its ID is
    // right.
    m.Data = rec(id).left(4119);
    form->HandleWindowMessage(m);
    EXPECT_FALSE(form->Settings().Updating);
    TGUID other = id;
    // Flips one bit in the last byte, so an ID check that stopped before the end would let this
    // record through.
    other.D4[7] ^= 1;
    m.Data = rec(other);
    form->HandleWindowMessage(m);
    EXPECT_FALSE(form->Settings().Updating);

    // The version library stays the update program's own: the record's name for it is looked up
    // in the new installation folder, where there is none, so the run cannot read the version.
    QFile::copy(QUILLON_PATH, target + "/libQuillon.so");
    m.Data = rec(id);
    // Setting the flag by hand simulates a run under way. The same message is then accepted once
    // the flag is cleared, which shows that nothing else had held it back.
    form->Settings().Updating = true;
    form->HandleWindowMessage(m);
    EXPECT_EQ(form->Settings().AppPath, inst + "/");  // ignored while a run is under way
    form->Settings().Updating = false;
    form->HandleWindowMessage(m);
    // These checks come before the wait because Updating is false while idle: had the request been
    // ignored, the wait would succeed immediately.
    EXPECT_TRUE(logRows().contains(QString::fromUtf8("下载更新列表...")));
    EXPECT_EQ(form->Settings().AppPath, target + "/");
    EXPECT_EQ(form->Settings().UpdatePath, target + "/Update/");
    ASSERT_TRUE(waitUntil([&] { return !form->Settings().Updating; }, 60000));
    // The library copy in the other folder is outside the program folder: not loaded.
    EXPECT_EQ(lastLog(), QString::fromUtf8("更新列表文件异常, 更新取消! (获取版本号失败)"));
    EXPECT_FALSE(QFile::exists(target + "/readme.txt"));
}

TEST_F(Updater, LogKeepsTheLatestHundredRows) {
    ini("", "");
    TfmHttpDown f(inst, new TestPrompt);
    // Adds the rows "0" to "100", which is 101 in all. The oldest is dropped, so index 0 holds "1"
    // and index 99 holds "100".
    for (int i = 0; i < 101; ++i) f.AddLogRow(QString::number(i), TfmHttpDown::lpInfo);
    ASSERT_EQ(f.lstLog->topLevelItemCount(), 100);
    EXPECT_EQ(f.lstLog->topLevelItem(0)->text(1), "1");
    EXPECT_EQ(f.lstLog->topLevelItem(99)->text(1), "100");
}

// A main window on another thread that answers the update-ready question with a fixed value.
class FakeMainWindow {
public:
    // Serves a single question. The socket is bound and listening before the thread starts, so a
    // run can connect as soon as the constructor returns, even if the thread has not reached
    // accept() yet.
    FakeMainWindow(uint32_t handle, int32_t answer) {
        const QByteArray path = updateipc::MainWindowServerName(handle).toUtf8();
        FFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // The address is zeroed and at most its size minus one byte is copied, so the path stays
        // terminated.
        std::strncpy(a.sun_path, path.constData(), sizeof a.sun_path - 1);
        ::unlink(path.constData());
        ::bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(FFd, 4);
        FPath = path;
        FThread = std::thread([this, answer] {
            int c = ::accept(FFd, nullptr, nullptr);
            if (c < 0) return;
            char head[16];
            size_t got = 0;
            // A stream socket may deliver the 16 bytes in several pieces, so reading goes on until
            // all have arrived or the connection ends.
            while (got < sizeof head) {
                ssize_t n = ::read(c, head + got, sizeof head - got);
                if (n <= 0) break;
                got += size_t(n);
            }
            // Set before the answer is sent, so a test that sees the run end because of the answer
            // also sees the flag.
            FAsked = got == sizeof head;
            ::write(c, &answer, 4);
            ::close(c);
        });
    }
    ~FakeMainWindow() {
        ::shutdown(FFd, SHUT_RDWR);
        ::close(FFd);
        // The shutdown() above wakes an accept() that nobody connected to; without it this join()
        // could wait forever. The thread must be joined in any case, because destroying a joinable
        // std::thread terminates the program.
        FThread.join();
        ::unlink(FPath.constData());
    }
    bool asked() const { return FAsked; }

private:
    int FFd = -1;
    QByteArray FPath;
    std::thread FThread;
    // Written by the server thread and read by the test while that thread may still be running.
    std::atomic<bool> FAsked{false};
};

TEST_F(Updater, MainProgramRefusalOrAnAnswerFromAnotherProcessInstallsNothing) {
    {
        // 2 is the refusing answer. The handle 4242 has to match the one in args(), since the
        // socket name is derived from it.
        FakeMainWindow refusing(4242, 2);
        run(list("<UpdateFiles>" + entry("readme.txt") + "</UpdateFiles>"), args("4242"));
        EXPECT_TRUE(refusing.asked());
        expectNothingInstalled();
        EXPECT_FALSE(form->Settings().Updating);
        EXPECT_TRUE(prompt->questions.isEmpty());
        // The checked files stay in the update folder for the next run.
        EXPECT_EQ(md5Of(inst + "/Update/readme.txt"), payloads().at("readme.txt").md5);
    }
    // An answer naming a process that is not the one on the main window's socket ends nothing.
    QProcess victim;
    victim.start("sleep", {"30"});
    ASSERT_TRUE(victim.waitForStarted());
    {
        // This socket is served by the test process itself, so the process id of the sleeping
        // child cannot belong to the other end of the connection.
        FakeMainWindow lying(4243, int32_t(victim.processId()));
        form.reset();
        run(list("<UpdateFiles>" + entry("readme.txt") + "</UpdateFiles>"), args("4243"));
        EXPECT_TRUE(lying.asked());
    }
    EXPECT_TRUE(lastLog().contains(QString::fromUtf8("主程序的应答无法确认"))) << lastLog().toStdString();
    EXPECT_EQ(victim.state(), QProcess::Running);
    expectNothingInstalled();
    victim.kill();
    victim.waitForFinished();
}

// ---- proxy dialog ----

TEST_F(Updater, ProxyDialogShowsTheFieldsOfEachKind) {
    THttpDownSettings s;
    s.LoadIni(inst);
    TfmHttpDownProxyCfg d(s);
    struct Case {
        int type;
        bool checked;
        bool addr, chk, cred;
    };
    // Each row gives the proxy kind, the state of the box, and whether address, box and
    // credentials should show. Kind 0 shows nothing even with the box checked. Kinds 2 and 3 have
    // an address but no box, so a check mark left from another kind must not bring up the
    // credentials. Kinds 1 and 4 show them only while the box is checked.
    const Case cases[] = {{0, true, false, false, false}, {1, false, true, true, false},
                          {1, true, true, true, true},    {2, true, true, false, false},
                          {3, true, true, false, false},  {4, true, true, true, true}};
    for (const Case& c : cases) {
        d.cmb1->setCurrentIndex(c.type);
        d.chk1->setChecked(c.checked);
        d.InitState();
        // The dialog is never shown, so isVisible() would be false for every field. isHidden()
        // reports what InitState() decided for the field itself.
        EXPECT_EQ(!d.edtAddr->isHidden(), c.addr) << c.type;
        EXPECT_EQ(!d.btn3->isHidden(), c.addr) << c.type;
        EXPECT_EQ(!d.chk1->isHidden(), c.chk) << c.type;
        EXPECT_EQ(!d.edtUser->isHidden(), c.cred) << c.type;
        EXPECT_EQ(!d.edtPswd->isHidden(), c.cred) << c.type;
    }
    int pos = 0;
    QString t = "65536";
    // The range ends at 65535. For a number beyond it a validator may answer Invalid or
    // Intermediate, so the test only rules out Acceptable. validate() takes the text by reference,
    // hence the variable.
    EXPECT_NE(d.edtPort->validator()->validate(t, pos), QValidator::Acceptable);
    t = "65535";
    EXPECT_EQ(d.edtPort->validator()->validate(t, pos), QValidator::Acceptable);
    t = "0";
    EXPECT_EQ(d.edtPort->validator()->validate(t, pos), QValidator::Acceptable);
}

TEST_F(Updater, ProxyDialogWritesTheProtectedPassword) {
    THttpDownSettings s;
    s.LoadIni(inst);
    TfmHttpDownProxyCfg d(s);
    d.cmb1->setCurrentIndex(4);
    d.edtAddr->setText("127.0.0.1");
    d.edtPort->setText("1080");
    d.chk1->setChecked(true);
    d.edtUser->setText("bob");
    d.edtPswd->setText(QString::fromUtf8("密码pw"));
    d.btn1Click();
    // The file is read at construction, so this object has to be created after btn1Click() has
    // written it.
    TMemIniFile ini((inst + "/update.ini").toStdString());
    // The defaults differ from the expected values, so a missing key fails the check instead of
    // passing unnoticed.
    EXPECT_EQ(ini.ReadInteger("Proxy", "Type", -1), 4);
    EXPECT_EQ(ini.ReadString("Proxy", "Host", ""), "127.0.0.1");
    EXPECT_EQ(ini.ReadInteger("Proxy", "Port", 0), 1080);
    EXPECT_EQ(ini.ReadString("Proxy", "User", ""), "bob");
    EXPECT_EQ(ini.ReadInteger("Proxy", "Auth", -1), 1);
    const std::string stored = ini.ReadString("Proxy", "Password", "");
    // The sealed text is printable and random, so two letters may turn up in it by chance: look
    // for the whole password.
    EXPECT_EQ(stored.find(QString::fromUtf8("密码pw").toStdString()), std::string::npos);
    EXPECT_EQ(platform::unprotectPassword(stored), QString::fromUtf8("密码pw").toStdString());
    // The dialog also updates the settings object it was given, so the new proxy does not depend
    // on reading the file again.
    EXPECT_EQ(s.ProxyType, 4);
    EXPECT_EQ(ini.ReadString("Config", "ID", ""), kGuid);  // the rest of the file is kept
}

TEST_F(Updater, ProxyDialogConnectionTest) {
    QTcpServer target;
    ASSERT_TRUE(target.listen(QHostAddress::LocalHost, 0));
    Peer socks;
    ASSERT_EQ(startProxy(socks, ProxyPeer::MicrosocksAuth), "");
    QTcpServer silent;  // a "proxy" that accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));

    THttpDownSettings s;
    s.LoadIni(inst);
    s.TestHost = "127.0.0.1";
    // The test connection aims at a local listener, so success depends only on the proxy in
    // between.
    s.TestPort = target.serverPort();
    TfmHttpDownProxyCfg d(s);
    d.SetShowResults(false);
    // Bounds the case with the silent server, which would otherwise wait for the dialog's own time
    // limit.
    d.SetTestTimeout(800);
    struct Case {
        quint16 port;
        const char* pass;
        QString result;
    };
    const Case cases[] = {
        {socks.port(), kProxyPass, QString::fromUtf8("连接成功")},
        {socks.port(), "wrong", QString::fromUtf8("连接失败：")},
        {silent.serverPort(), kProxyPass, QString::fromUtf8("连接超时")},
    };
    for (const Case& c : cases) {
        d.cmb1->setCurrentIndex(4);
        d.edtAddr->setText("127.0.0.1");
        d.edtPort->setText(QString::number(c.port));
        d.chk1->setChecked(true);
        d.edtUser->setText(kProxyUser);
        d.edtPswd->setText(c.pass);
        d.btn3Click();
        // The click only starts the test and returns. The button stays disabled until a result is
        // in, so a second test cannot be started on top of the first.
        EXPECT_FALSE(d.btn3->isEnabled());
        // From the second case on, this relies on btn3Click() clearing the previous result; a
        // leftover one would end the wait at once and be compared with the wrong text.
        ASSERT_TRUE(waitUntil([&] { return !d.TestResult().isEmpty(); }, 60000));
        EXPECT_TRUE(d.TestResult().startsWith(c.result)) << d.TestResult().toStdString();
        EXPECT_TRUE(d.btn3->isEnabled());
    }
}

TEST(UpdaterStartup, ProcessorFlagsFromCpuidLeafOne) {
    using namespace RTLEx::Processor;
    // The first word is ECX of CPUID leaf 1, with SSE3 in bit 0, CMPXCHG16B in bit 13 and AES in
    // bit 25. The second is EDX, where bit 26 is SSE2.
    TFeatures f = FeaturesFrom(1u << 13 | 1u << 0 | 1u << 25, 1u << 7 | 1u << 26);
    EXPECT_TRUE(f.AtomicRequired && f.CMPXCHG16B && f.SSE3 && f.AES && f.SSE2);
    // Bit 25 means AES in ECX but SSE in EDX, so reading the two registers in the wrong order
    // would report SSE here.
    EXPECT_FALSE(f.MMX || f.SSE || f.POPCNT || f.HTT);
    // Unlike the checks above, this one looks at the processor the test runs on, not at the
    // made-up words.
    EXPECT_TRUE(StartupCheck());
}

}  // namespace
