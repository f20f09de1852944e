#pragma once
// The shape every plug-in's end-to-end suite shares: quote-server over a sample database the
// suite may change before the server starts, the data module logging in as the sample's demo
// account with the real protocol libraries, plug-in libraries loaded by name (or by the names the
// shipped layout gives them), and the database read back to compare what the windows show.
#include "DataModuleTestSupport.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QXmlStreamReader>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "quoteServerProcess.h"
#include "sampleRows.h"
#include "sampleServer.h"

namespace e2esample {

// A <lib> or <menu> entry of a layout file.
struct TLayoutEntry {
    QString Element;  // "lib" or "menu"
    QString Plugin;   // the library
    QString Name;     // the plug-in class
    int Id = -1;      // a menu entry's command ID
};

// The entries of a layout file in the file's order; none when it cannot be read.
inline std::vector<TLayoutEntry> layoutEntries(const QString& APath) {
    std::vector<TLayoutEntry> out;
    QFile f(APath);
    if (!f.open(QIODevice::ReadOnly)) return out;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() ||
            (xml.name() != QStringLiteral("lib") && xml.name() != QStringLiteral("menu")))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        bool ok = false;
        const int id = a.value(QStringLiteral("id")).toInt(&ok);
        out.push_back({xml.name().toString(), a.value(QStringLiteral("plugin")).toString(),
                       a.value(QStringLiteral("name")).toString(), ok ? id : -1});
    }
    return out;
}

// The library a layout names for a plug-in class (its first entry); empty when none does.
inline QString layoutLibrary(const QString& APath, const QString& AClass) {
    for (const TLayoutEntry& e : layoutEntries(APath))
        if (e.Name == AClass) return e.Plugin;
    return {};
}

// The command IDs of a plug-in class's menu entries in a layout, in the file's order.
inline std::vector<int> layoutMenuIds(const QString& APath, const QString& AClass) {
    std::vector<int> ids;
    for (const TLayoutEntry& e : layoutEntries(APath))
        if (e.Element == QStringLiteral("menu") && e.Name == AClass && e.Id >= 0) ids.push_back(e.Id);
    return ids;
}

// What a grid shows: each row's cells joined by '|'.
inline QStringList cells(const QAbstractItemModel* m) {
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c) row << m->index(r, c).data().toString();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

class PluginE2ETest : public dmtest::DataModuleTest {
protected:
    // The suite's sample database with the demo account, in a private folder under /tmp/<prefix>;
    // the suite may read and change it (*Db) until StartServer().
    static void WriteSample(const char* APrefix, int AStocks = 12) {
        WriteSample(APrefix, {AStocks, 120, {"demo:demo:8"}});
    }
    static void WriteSample(const char* APrefix, const testsupport::TSampleOptions& AOptions) {
        Sample = new testsupport::TSampleServer(APrefix, AOptions);
        Db = new std::filesystem::path(Sample->db());
    }
    static void StartServer() {
        Sample->start();
        Server = &Sample->process();
    }
    // Stops the server (it must end cleanly) and removes the folder.
    static void StopServer() {
        if (Sample && Server) {
            EXPECT_EQ(Sample->stop(), "");
        }
        Server = nullptr;
        delete Db;
        Db = nullptr;
        delete Sample;
        Sample = nullptr;
    }

    void SetUp() override {
        DataModuleTest::SetUp();
        UseDemoAccount();
        ASSERT_NO_FATAL_FAILURE(OpenModule());
    }
    void TearDown() override {
        CloseModule();
        DataModuleTest::TearDown();
    }

    static void UseDemoAccount() {
        Global().G_UserID = QStringLiteral("demo");
        Global().G_UserPswd = QStringLiteral("demo");
        Global().G_Version = QStringLiteral("3.0.1");
    }
    // The data module with the real protocol libraries, and an empty plug-in list.
    void OpenModule() {
        Dm = std::make_unique<TdmMain>(Dir, nullptr);
        ASSERT_TRUE(Dm->InitSocketEnv()) << Dm->LastError().toStdString();
        Plugins = new TPluginList();
    }
    void CloseModule() {
        delete Plugins;
        Plugins = nullptr;
        Dm.reset();
    }

    // Logs in to the server (or to whatever listens on APort, a relay in front of it).
    ::testing::AssertionResult LogIn(uint16_t APort = 0, int AMs = 10000) {
        Dm->Login(QStringLiteral("127.0.0.1"), APort ? APort : Server->port());
        if (dmtest::waitUntil([] { return Global().G_SocketState == TSocketState::ssLogon; }, AMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no login\n" << Server->log();
    }

    inline static testsupport::TSampleServer* Sample = nullptr;
    inline static std::filesystem::path* Db = nullptr;
    inline static quoteserver::QuoteServerProcess* Server = nullptr;
};

}  // namespace e2esample
