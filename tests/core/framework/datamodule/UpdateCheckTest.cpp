// The update check after a login: the update program started detached with its command line
// (a stand-in script records what it got), or a running one handed the 4,120-byte request over
// its local socket (a message server of the update program's own ipc unit plays it).
#include "DataModuleTestSupport.h"

#include <QLockFile>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

#include "LocalMessage.h"
#include "UpdateCheck.h"

using namespace dmtest;

namespace {

std::vector<std::string> readLines(const std::filesystem::path& p) {
    std::ifstream f(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
}

// The update program's listening side on a thread of its own: the sender waits for the answer.
class TUpdaterStub : public QThread {
public:
    ~TUpdaterStub() override {
        quit();
        wait();
    }
    bool Start() {
        start();
        return waitUntil([this] { return FReady.load(); }) && FListening;
    }
    std::vector<updateipc::TWindowMessage> Messages() {
        std::lock_guard l(FLock);
        return FMessages;
    }

protected:
    void run() override {
        updateipc::TMessageServer server;
        server.SetHandler([this](const updateipc::TWindowMessage& m) {
            std::lock_guard l(FLock);
            FMessages.push_back(m);
            return 0;
        });
        FListening = server.Listen(updateipc::UpdaterServerName());
        FReady = true;
        exec();
    }

private:
    std::atomic<bool> FReady{false};
    bool FListening = false;
    std::mutex FLock;
    std::vector<updateipc::TWindowMessage> FMessages;
};

}  // namespace

TEST_F(DataModuleTest, UpdateProgramStartsDetachedWithItsCommandLine) {
    // A program folder with a blank and characters outside ASCII in its name.
    const auto program = Dir / "程序 目录";
    std::filesystem::create_directories(program);
    writeUpdateStandIn(program);
    writeText(program / "config/Marrowby.ini", "[Update]\r\nID={01234567-89AB-CDEF-0011-223344556677}\r\n");
    Dm = std::make_unique<TdmMain>(program, nullptr);
    Dm->CheckUpdate();
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(program / "update.args"); }));
    const std::vector<std::string> expected = {
        "ID={01234567-89AB-CDEF-0011-223344556677}",
        "AppHandle=777",
        "AppMessage=33104",
        "UpdateDll=libQuillon.so",
        "VerFile=config\\Version.xml",
        "ProxyFile=UserData\\LoginInfo.xml",
        "ExeApp=Marrowby",
        "AppPath=" + program.string() + "/",
    };
    EXPECT_EQ(readLines(program / "update.args"), expected);
    EXPECT_EQ(readLines(program / "update.cwd"), std::vector<std::string>{program.string()});
}

TEST_F(DataModuleTest, UpdateIDIsASettingWithItsDefault) {
    EXPECT_EQ(UpdateCheck::CallerID(Dir), UpdateCheck::kDefaultUpdateID);
    writeText(Dir / "Config/marrowby.ini", "[Update]\r\nID={11111111-2222-3333-4444-555555555555}\r\n");
    EXPECT_EQ(UpdateCheck::CallerID(Dir), "{11111111-2222-3333-4444-555555555555}");
}

TEST_F(DataModuleTest, UpdateProgramMissingOrIDMalformedStartsNothing) {
    MakeModule();
    ASSERT_TRUE(Dm->InitSocketEnv());
    Dm->CheckUpdate();
    EXPECT_NE(AppLog().find("update program not started: no update program at"), std::string::npos)
        << AppLog();
    // Each login checks again; the same reason is told once.
    Dm->CheckUpdate();
    const std::string log = AppLog();
    const size_t first = log.find("update program not started: no update program at");
    EXPECT_EQ(log.find("update program not started: no update program at", first + 1), std::string::npos)
        << log;

    writeUpdateStandIn(Dir);
    writeText(Dir / "config/Marrowby.ini", "[Update]\r\nID=not-a-guid\r\n");
    Dm->CheckUpdate();
    EXPECT_NE(AppLog().find("update program not started: malformed update ID setting"), std::string::npos);
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(std::filesystem::exists(Dir / "update.args"));
}

// The record's bytes, laid out here field by field at their offsets.
TEST_F(DataModuleTest, RunningUpdateProgramGetsTheRequestRecord) {
    const auto program = Dir / "程序";
    std::filesystem::create_directories(program);
    writeUpdateStandIn(program);  // must not be started while one runs
    QLockFile running(updateipc::UpdaterLockFile());
    ASSERT_TRUE(running.tryLock(0));
    TUpdaterStub updater;
    ASSERT_TRUE(updater.Start());

    Dm = std::make_unique<TdmMain>(program, nullptr);
    Dm->CheckUpdate();
    const auto messages = updater.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const updateipc::TWindowMessage& m = messages[0];
    EXPECT_EQ(m.Msg, 0x004Au);  // WM_COPYDATA
    EXPECT_EQ(m.WParam, 777u);
    EXPECT_EQ(m.LParam, 0u);
    EXPECT_EQ(m.Peer.uid, ::getuid());

    QByteArray expected(4120, '\0');
    const QByteArray id =
        QByteArray::fromHex("215c8b3e4f7a0b4d9c6e1f2a8b7d5e40");  // {3E8B5C21-7A4F-4D0B-9C6E-1F2A8B7D5E40}
    expected.replace(0, 16, id);
    const std::string path = platform::utf8ToGbk(program.string() + "/");
    expected.replace(16, qsizetype(path.size()), QByteArray::fromStdString(path));
    expected.replace(1041, 4, QByteArray::fromHex("50810000"));
    expected.replace(1045, 13, "libQuillon.so");
    expected.replace(2070, 18, "config\\Version.xml");
    expected.replace(3095, 22, "UserData\\LoginInfo.xml");
    EXPECT_EQ(m.Data.toHex().toStdString(), expected.toHex().toStdString());

    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(std::filesystem::exists(program / "update.args"));

    // The socket's folder is this user's alone.
    struct stat st {};
    ASSERT_EQ(::stat(updateipc::RuntimeFolder().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DataModuleTest, RunningUpdateProgramWithoutItsSocketReceivesNothing) {
    QLockFile running(updateipc::UpdaterLockFile());
    ASSERT_TRUE(running.tryLock(0));
    writeUpdateStandIn(Dir);
    MakeModule();
    ASSERT_TRUE(Dm->InitSocketEnv());
    Dm->CheckUpdate();
    EXPECT_NE(AppLog().find("update program not notified"), std::string::npos) << AppLog();
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(std::filesystem::exists(Dir / "update.args"));
}

// A program folder the record's 1,024-byte field cannot hold is not cut into another folder.
TEST_F(DataModuleTest, UpdateRequestOnlyForAFolderTheRecordHolds) {
    const std::string id = UpdateCheck::kDefaultUpdateID;
    struct Case {
        size_t pathBytes;  // AppPath with its trailing '/'
        bool made;
    } cases[] = {{1023, true}, {1024, true}, {1025, false}, {3000, false}};
    for (const Case& c : cases) {
        const std::string folder = "/" + std::string(c.pathBytes - 2, 'd');  // never created
        ASSERT_EQ(UpdateCheck::AppPath(folder).size(), c.pathBytes);
        const QByteArray r = UpdateCheck::UpdateRequest(folder, id);
        EXPECT_EQ(!r.isEmpty(), c.made) << c.pathBytes;
        if (c.made) {
            EXPECT_EQ(r.size(), 4120);
            EXPECT_EQ(r.mid(16, qsizetype(c.pathBytes)).toStdString(), folder + "/");
            EXPECT_EQ(r.at(16 + qsizetype(c.pathBytes)), '\0');
        }
    }
    EXPECT_TRUE(UpdateCheck::UpdateRequest("/opt/v", "{bad}").isEmpty());
}
