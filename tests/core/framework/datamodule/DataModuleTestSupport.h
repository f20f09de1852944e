#pragma once
// Shared pieces of the data-module tests: the application, bounded event-loop waits, a main
// window that records the messages posted to it, a loopback server that plays the quote
// server, and a fixture that gives every test a fresh program folder and fresh global state.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../framework/TestSupport.h"
#include "AppHost.h"
#include "BuffToPackage.h"
#include "CustomMessages.h"
#include "Global.h"
#include "PluginBase.h"
#include "TestProtocol.h"
#include "gbkText.h"
#include "socketClient.h"
#include "testDir.h"
#include "udmMain.h"

namespace dmtest {

constexpr int kWaitMs = 20000;  // generous: CI runs many tests at once

inline bool waitUntil(const std::function<bool()>& done, int ms = kWaitMs) {
    return testsupport::waitUntil(done, ms);
}

// Records every window message above WM_APP that reaches it.
class TRecorderForm : public QWidget {
public:
    std::vector<uint32_t> Messages;
    std::vector<std::pair<intptr_t, intptr_t>> Params;
    int Count(uint32_t msg) const {
        int n = 0;
        for (uint32_t m : Messages) n += m == msg;
        return n;
    }

protected:
    bool event(QEvent* e) override {
        if (uint32_t(e->type()) >= WM_APP && uint32_t(e->type()) < 0x9000) {
            auto* m = static_cast<TMessageEvent*>(e);
            Messages.push_back(m->Msg());
            Params.emplace_back(m->WParam, m->LParam);
            return true;
        }
        return QWidget::event(e);
    }
};

// One client at a time on 127.0.0.1: what it sent, whether it went, and a way to answer.
class TLoopServer {
public:
    TLoopServer() {
        FServer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = FServer.nextPendingConnection()) {
                FSocket = s;
                ++Connections;
                Received.clear();
                Closed = false;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    if (s == FSocket) Received += s->readAll();
                });
                QObject::connect(s, &QTcpSocket::disconnected, [this, s] {
                    if (s == FSocket) Closed = true;
                });
            }
        });
    }
    quint16 Port() const { return FServer.serverPort(); }
    bool Send(const std::string& bytes) {
        if (!FSocket) return false;
        FSocket->write(bytes.data(), qint64(bytes.size()));
        return FSocket->flush() || FSocket->bytesToWrite() == 0;
    }
    void CloseClient() {
        if (FSocket) FSocket->disconnectFromHost();
    }
    void Stop() { FServer.close(); }

    QByteArray Received;
    bool Closed = false;
    int Connections = 0;

private:
    QTcpServer FServer;
    QTcpSocket* FSocket = nullptr;
};

inline void writeText(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Records its arguments one a line and its working folder.
inline void writeUpdateStandIn(const std::filesystem::path& folder) {
    const auto exe = folder / "update";
    writeText(exe,
              "#!/bin/sh\n"
              "pwd > \"$0.cwd\"\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\n"
              "mv \"$0.args.tmp\" \"$0.args\"\n");
    ::chmod(exe.c_str(), 0755);
}

class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        Dir = freshTestDir("velmora-dm-");
        Runtime = Dir / "run";
        std::filesystem::create_directories(Runtime);
        ::chmod(Runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
        TGlobalState& g = Global();
        g.G_SocketState = TSocketState::ssUnknow;
        g.G_UseCustomSocket = true;
        g.G_UserID = QStringLiteral("Mac_0011AABBCCDD");
        g.G_UserPswd = QStringLiteral("pw");
        g.G_Version = QStringLiteral("3.0.1");
        g.G_ProxyType = 0;
        g.G_ProxyHost.clear();
        g.G_ProxyPort = 0;
        g.G_ProxyAuth = false;
        g.G_hMarrowby = 777;
        SetAppMainForm(&Form);
        SetMessageBoxProc([this](const QString& Text, const QString& Caption, TMsgIcon Icon) {
            Boxes.push_back({Text, Caption, Icon});
        });
    }
    void TearDown() override {
        Dm.reset();
        SetAppMainForm(nullptr);
        SetMessageBoxProc({});
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }

    // The data module over the test's program folder with the test protocol in both places.
    TdmMain& MakeModule() {
        Dm = std::make_unique<TdmMain>(Dir, nullptr);
        UseTestClock();
        for (int i = 0; i < 2; ++i) {
            Dm->ProtocolLibrary[i] = QStringLiteral("TestProtocol");
            Dm->ProtocolClass[i] = QStringLiteral("TPluginTestProtocol");
        }
        return *Dm;
    }
    // Bodies the test protocol received since the last call.
    static std::vector<std::string> TakePackets() {
        std::vector<std::string> out;
        if (auto* p = dynamic_cast<TPluginBase*>(Global().G_Protocols[1].Intf))
            p->CallCmd(C_CMD_TAKE_PACKETS, &out, 0);
        return out;
    }
    bool Connected() const { return Global().Client && Global().Client->Connected(); }
    // A login to the loop server: a new connection that has sent its login packet.
    bool LoginTo(TLoopServer& server) {
        const int before = server.Connections;
        Dm->Login(QStringLiteral("127.0.0.1"), server.Port());
        return waitUntil(
            [&] { return server.Connections == before + 1 && Connected() && !server.Received.isEmpty(); });
    }
    // The loop server accepts the login; true once the after-login requests went out.
    static bool Accept(TLoopServer& server) {
        server.Send(TestPacket("OK"));
        return waitUntil([] { return Global().G_SocketState == TSocketState::ssLogon; });
    }

    // Text of the application log (UTF-8 on disk).
    std::string AppLog() const {
        std::string all;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(Dir / "Log", ec)) {
            if (e.path().extension() != ".log") continue;
            QFile f(QString::fromStdString(e.path().string()));
            if (f.open(QIODevice::ReadOnly)) all += f.readAll().toStdString();
        }
        return all;
    }

    struct TBox {
        QString Text, Caption;
        TMsgIcon Icon;
    };

    QApplication* App = testApp();  // before any widget
    std::filesystem::path Dir, Runtime;
    TRecorderForm Form;
    std::vector<TBox> Boxes;
    std::unique_ptr<TdmMain> Dm;

    // The module's login timeout runs on this clock, moved on by the tests.
    TdmMain::TClock::time_point Now{std::chrono::hours(1)};
    void UseTestClock() {
        Dm->SetClock([this] { return Now; });
    }
    // The login timer's handler as it runs when the five seconds have passed.
    void FiveSecondsLater() {
        Now += std::chrono::seconds(5);
        Dm->tmr1Timer();
    }
};

}  // namespace dmtest
