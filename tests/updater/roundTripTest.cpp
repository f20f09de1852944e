// The whole update round trip with the real `update` program in a program folder of its own:
// started with the main program's command line, it downloads from nginx, asks the stub main
// program on its main-window socket, ends it (only it), installs (its own file by renaming) and
// records the version; the refusal leaves everything as it was, and a later update request over
// the update program's socket starts a new run. Every wait is bounded.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "LocalMessage.h"
#include "UpdateFiles.h"
#include "updaterPeers.h"

using namespace updpeers;

namespace {

const char* kGuid = "{6F1C2B7A-0D4E-4C1B-9A53-2E7D8C9F0A11}";

using testsupport::app;

class Env : public ::testing::Environment {
public:
    void SetUp() override {
        isolateUserFolders();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app();
    }
};
[[maybe_unused]] auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Env);

QString md5Of(const QString& p) {
    return QString::fromStdString(FileMD5(p.toStdString()));
}

bool copyExecutable(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to) &&
           QFile::setPermissions(to,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

class RoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(fixtureDir().isEmpty());
        // The new version of the update program itself is among the files.
        QDir().mkpath(fixtureDir() + "/files/e2e");
        ASSERT_TRUE(copyExecutable(UPDATE_PATH, fixtureDir() + "/files/e2e/update"));
        writeText(fixtureDir() + "/files/e2e/update",
                  readBytes(fixtureDir() + "/files/e2e/update") + "new build");
        nginx = new Peer;
        ASSERT_TRUE(startNginx(*nginx, fixtureDir())) << nginx->error().toStdString();
    }
    static void TearDownTestSuite() {
        delete nginx;
        nginx = nullptr;
    }
    static QByteArray readBytes(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void SetUp() override {
        inst = root.path() + "/Velmora";
        QDir().mkpath(inst + "/config");
        ASSERT_TRUE(copyExecutable(UPDATE_PATH, inst + "/update"));
        ASSERT_TRUE(copyExecutable(STUB_MAIN_PATH, inst + "/Marrowby"));
        ASSERT_TRUE(QFile::copy(QUILLON_PATH, inst + "/libQuillon.so"));
        writeText(inst + "/config/Version.xml",
                  "<lastversion><version>V3.0a</version><update>2012-05-01</update></lastversion>");
        writeText(inst + "/UserData/LoginInfo.xml", "<LoginInfo><User Name=\"a\"/></LoginInfo>");
        const QString base = QString("http://127.0.0.1:%1/files/").arg(nginx->port());
        const Payload& m = payloads().at("bin/Marrowby.dat");
        const Payload& r = payloads().at("readme.txt");
        const QString listName = QString("lists/e2e-%1.xml").arg(::getpid());
        writeText(fixtureDir() + "/" + listName,
                  QString("<list version=\"V3.1\" LastTime=\"2013-01-02\"><UpdateFiles>"
                          "<f dest=\"readme.txt\" src=\"%1readme.txt\" src_MD5=\"%2\"/>"
                          "<f dest=\"bin/Marrowby.dat\" dest_MD5=\"%3\" src=\"%1%4\" src_MD5=\"%5\"/>"
                          "<f dest=\"update\" src=\"%1e2e/update\" src_MD5=\"%6\"/>"
                          "</UpdateFiles></list>")
                      .arg(base, r.servedMd5, m.md5, m.served, m.servedMd5,
                           md5Of(fixtureDir() + "/files/e2e/update"))
                      .toUtf8());
        writeText(inst + "/update.ini",
                  QString("[Config]\r\nID=%1\r\n[Recent]\r\nUpdateList=http://127.0.0.1:%2/%3\r\n"
                          "UpdateDll=libQuillon.so\r\nVersionFile=config\\Version.xml\r\n"
                          "ProxyFile=UserData\\LoginInfo.xml\r\nExecApp=Marrowby\r\n")
                      .arg(kGuid)
                      .arg(nginx->port())
                      .arg(listName)
                      .toUtf8());
    }
    void TearDown() override {
        for (QProcess* p : {&updater, &stub, &second}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) {
                    p->kill();
                    p->waitForFinished(3000);
                }
            }
        }
    }
    QStringList commandLine(uint32_t handle, const QString& id = kGuid) const {
        return {"ID=" + id,
                QString("AppHandle=%1").arg(handle),
                "AppMessage=33104",
                "UpdateDll=libQuillon.so",
                "VerFile=config\\Version.xml",
                "ProxyFile=UserData\\LoginInfo.xml",
                "ExeApp=Marrowby",
                "AppPath=" + inst + "/"};
    }
    bool startStub(QProcess& p, uint32_t handle, const char* mode) {
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(inst + "/Marrowby", {"serve", QString::number(handle), mode, inst + "/asked.txt"});
        const QString sock = updateipc::MainWindowServerName(handle);
        return p.waitForStarted(5000) && waitUntil([&] { return QFile::exists(sock); }, 5000);
    }
    QString version() const {
        QString v = readText(inst + "/config/Version.xml");
        const int a = v.indexOf("<version>"), b = v.indexOf("</version>");
        return a < 0 || b < 0 ? QString() : v.mid(a + 9, b - a - 9);
    }
    QString log() const {
        QString all;
        for (const QFileInfo& f : QDir(inst + "/CodeSite.Log").entryInfoList(QDir::Files))
            all += readText(f.filePath());
        return all;
    }
    int asked() const { return readText(inst + "/asked.txt").count('\n'); }
    // An install the update program cannot make says why, and nothing is installed: started
    // without a main program to ask (handle 0), it installs as soon as the files are in.
    // `fullDisk`: bin/ of the program folder is a file system of 64 KiB of its own, mounted for the
    // update program alone, and the update brings a file of a megabyte there; else bin/ is a link
    // out of the program folder.
    void expectInstallRefused(bool fullDisk, const char* says) {
        const QString away = root.path() + "/away";
        QDir().mkpath(away);
        if (fullDisk)
            QDir().mkpath(inst + "/bin");
        else
            ASSERT_TRUE(QFile::link(away, inst + "/bin"));
        updater.setProcessChannelMode(QProcess::ForwardedChannels);
        if (fullDisk) {
            const QStringList a{
                "-rm", "sh", "-c",
                "mount -t tmpfs -o size=64k velmora-full \"$0/bin\" && exec \"$0/update\" \"$@\"", inst};
            updater.start(findProgram("unshare"), a + commandLine(0));
        } else {
            updater.start(inst + "/update", commandLine(0));
        }
        ASSERT_TRUE(updater.waitForStarted(5000));
        EXPECT_TRUE(waitUntil([&] { return log().contains(QString::fromUtf8(says)); }))
            << log().toStdString();
        EXPECT_TRUE(log().contains(QString::fromUtf8("更新文件失败")));
        EXPECT_FALSE(log().contains(QString::fromUtf8("可能正在被使用")));
        EXPECT_EQ(version(), "V3.0a");
        EXPECT_FALSE(QFile::exists(inst + "/readme.txt"));
        EXPECT_TRUE(QDir(away).isEmpty());
    }

    static Peer* nginx;
    QTemporaryDir root;
    QString inst;
    QProcess updater, stub, second;
};
Peer* RoundTrip::nginx = nullptr;

TEST_F(RoundTrip, AgreementEndsTheMainProgramAndInstalls) {
    ASSERT_TRUE(startStub(stub, 777, "agree"));
    const QByteArray oldUpdate = readBytes(inst + "/update");
    updater.setProcessChannelMode(QProcess::ForwardedChannels);
    updater.start(inst + "/update", commandLine(777));
    ASSERT_TRUE(updater.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return version() == "V3.1"; }, 30000)) << log().toStdString();
    EXPECT_EQ(asked(), 1);
    // The main program was ended from outside, by SIGTERM.
    ASSERT_TRUE(stub.state() == QProcess::NotRunning || stub.waitForFinished(5000));
    EXPECT_EQ(stub.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(md5Of(inst + "/readme.txt"), payloads().at("readme.txt").md5);
    EXPECT_EQ(md5Of(inst + "/bin/Marrowby.dat"), payloads().at("bin/Marrowby.dat").md5);
    // Its own file was moved aside and replaced; the new one is still executable.
    EXPECT_EQ(readBytes(inst + "/update.tmp"), oldUpdate);
    EXPECT_EQ(readBytes(inst + "/update"), readBytes(fixtureDir() + "/files/e2e/update"));
    EXPECT_TRUE(QFileInfo(inst + "/update").isExecutable());
    EXPECT_NE(readText(inst + "/config/Version.xml").indexOf("<update>2013-01-02</update>"), -1);
    ASSERT_TRUE(waitUntil([&] { return log().contains(QString::fromUtf8("更新完成！")); }, 60000));
    // It now asks whether to start the main program (a message box): still running.
    EXPECT_EQ(updater.state(), QProcess::Running);
}

TEST_F(RoundTrip, RefusalChangesNothingAndALaterRequestAsksAgain) {
    ASSERT_TRUE(startStub(stub, 778, "refuse"));
    EXPECT_FALSE(updateipc::UpdaterRunning());
    updater.setProcessChannelMode(QProcess::ForwardedChannels);
    updater.start(inst + "/update", commandLine(778));
    ASSERT_TRUE(updater.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return asked() == 1; }, 30000)) << log().toStdString();

    // A second update program ends at once; the first keeps running.
    second.start(inst + "/update", commandLine(778));
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(updater.state(), QProcess::Running);
    EXPECT_EQ(asked(), 1);

    // The main program's next login hands the running update program a request over its socket.
    // It is taken only by an idle update program: the second question means the first refusal
    // has been acted upon.
    QProcess notify;
    notify.start(inst + "/Marrowby", {"notify", "778", kGuid, inst + "/"});
    ASSERT_TRUE(notify.waitForFinished(10000));
    EXPECT_EQ(notify.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return asked() == 2; }, 30000)) << log().toStdString();
    EXPECT_TRUE(log().contains(QString::fromUtf8("下载更新列表...")));
    EXPECT_EQ(version(), "V3.0a");
    EXPECT_FALSE(QFile::exists(inst + "/readme.txt"));
    EXPECT_FALSE(QFile::exists(inst + "/update.tmp"));
    EXPECT_EQ(stub.state(), QProcess::Running);
    EXPECT_EQ(updater.state(), QProcess::Running);
    EXPECT_TRUE(updateipc::UpdaterRunning());
    // The checked downloads wait in the update folder.
    EXPECT_EQ(md5Of(inst + "/Update/readme.txt"), payloads().at("readme.txt").md5);
}

// Left without the program it serves, the update program ends by itself once no run is going on;
// one started by hand (no handle) stays.
TEST_F(RoundTrip, EndsWhenTheMainProgramHasGone) {
    ASSERT_TRUE(startStub(stub, 780, "refuse"));
    updater.setProcessChannelMode(QProcess::ForwardedChannels);
    updater.start(inst + "/update", commandLine(780));
    ASSERT_TRUE(updater.waitForStarted(5000));
    // Noted by the stub once its refusal is on the socket: the update program reads it even
    // after the stub has gone, so the run ends refused rather than unanswered.
    ASSERT_TRUE(waitUntil([&] { return asked() == 1; }, 30000)) << log().toStdString();
    EXPECT_EQ(updater.state(), QProcess::Running);

    stub.kill();  // gone without a word, as after SIGKILL: its socket file stays behind
    ASSERT_TRUE(stub.waitForFinished(5000));
    ASSERT_TRUE(waitUntil([&] { return updater.state() == QProcess::NotRunning; })) << log().toStdString();
    EXPECT_EQ(updater.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(updater.exitCode(), 0);
    EXPECT_TRUE(log().contains(QString::fromUtf8("主程序已退出"))) << log().toStdString();
    EXPECT_FALSE(updateipc::UpdaterRunning());
}

TEST_F(RoundTrip, InstallThroughAFolderLinkOutSaysSoAndWritesNothingThere) {
    expectInstallRefused(false, "指向程序目录之外");
}

TEST_F(RoundTrip, InstallOnAFullDiskSaysSo) {
    if (QProcess::execute(findProgram("unshare"), {"-rm", "true"}) != 0)
        GTEST_SKIP() << "no user namespaces here to mount a small file system in";
    expectInstallRefused(true, "磁盘已满");
}

TEST_F(RoundTrip, CommandLineWithAnotherIdStartsNothing) {
    updater.start(inst + "/update", commandLine(779, "{00000000-0000-0000-0000-000000000001}"));
    ASSERT_TRUE(updater.waitForFinished(10000));
    EXPECT_EQ(updater.exitCode(), 0);
    EXPECT_FALSE(QDir(inst + "/Update").exists());
    EXPECT_EQ(version(), "V3.0a");
}

}  // namespace
