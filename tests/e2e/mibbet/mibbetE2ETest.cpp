// The trading tool end to end: quote-server over a sample database, the data module logging in
// with the real protocol libraries through a relay that notes the terminal's packets,
// libMibbet.so loaded by class name, and the pool panel and the title table showing what the
// server answers, checked against the sample's rows and stock names read from the database here.
#include "DataModuleTestSupport.h"

#include "JMW_Protocol_Const.h"
#include "Mibbet.Plugin.h"
#include "TZZA.Plugin.h"
#include "packetTap.h"
#include "quoteServerProcess.h"
#include "stkFiles.h"
#include "stkRealtimeFiles.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QTableWidget>

#include <sqlite3.h>
#include <sys/wait.h>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

// The fields of the sample's rows of one procedure answer, in row order.
std::vector<std::vector<std::string>> storedRows(sqlite3* db, const std::string& name,
                                                 const std::string& args, int fields) {
    std::vector<std::vector<std::string>> out;
    std::string sql = "SELECT ";
    for (int i = 0; i < fields; ++i)
        sql += (i ? ", " : "") + std::string("json_extract(fields,'$[") + std::to_string(i) + "]')";
    sql += " FROM sp_reply_rows WHERE name = ?1 AND args = ?2 ORDER BY row_no";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, args.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < fields; ++i) {
            const auto* t = sqlite3_column_text(st, i);
            row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        out.push_back(row);
    }
    sqlite3_finalize(st);
    return out;
}

std::string stockName(sqlite3* db, const std::string& market, const std::string& code) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM stocks WHERE market = ?1 AND code = ?2", -1, &st, nullptr);
    sqlite3_bind_int(st, 1, std::stoi(market));
    sqlite3_bind_text(st, 2, code.c_str(), -1, SQLITE_TRANSIENT);
    std::string name;
    if (sqlite3_step(st) == SQLITE_ROW) name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return name;
}

QStringList cells(QAbstractItemModel* m) {
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c) row << m->index(r, c).data().toString();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

class MibbetE2E : public DataModuleTest {
protected:
    static void SetUpTestSuite() {
        testApp();
        char tmpl[] = "/tmp/velmora-e2e-mibbet-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Suite = new fs::path(tmpl);
        Db = new fs::path(*Suite / "quotes.db");
        const std::string cmd = std::string(SAMPLE_GEN_EXE) + " --out '" + Db->string() +
                                "' --stocks 12 --days 120 --user demo:demo:8 > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Db->c_str(), &db), SQLITE_OK);
        Pool = new QStringList();
        for (const auto& r : storedRows(db, "Free", "3", 4)) {
            TMibbetPoolRow row;
            row.Rise = std::stod(r[3]);
            row.BDate = std::stoi(r[2]);
            *Pool << QString::fromStdString(r[0] + "|" + stockName(db, r[1], r[0])) + QLatin1Char('|') +
                         MibbetRiseText(row.Rise) + QLatin1Char('|') + MibbetBPointText(row.BDate);
        }
        Titles = new std::vector<std::vector<std::string>>(storedRows(db, "炒股器", "19", 2));
        sqlite3_close(db);
        quoteserver::QuoteServerProcess::Options o;
        o.exe = QUOTE_SERVER_EXE;
        o.db = Db->string();
        Server = new quoteserver::QuoteServerProcess(o);
        Server->start();
    }
    static void TearDownTestSuite() {
        const int status = Server->stop(5000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Server->log();
        delete Server;
        delete Pool;
        delete Titles;
        delete Db;
        std::error_code ec;
        fs::remove_all(*Suite, ec);
        delete Suite;
    }

    void SetUp() override {
        DataModuleTest::SetUp();
        Global().G_UserID = QStringLiteral("demo");
        Global().G_UserPswd = QStringLiteral("demo");
        Global().G_Version = QStringLiteral("3.0.1");
        Dm = std::make_unique<TdmMain>(Dir, nullptr);
        ASSERT_TRUE(Dm->InitSocketEnv()) << Dm->LastError().toStdString();
        Plugins = new TPluginList();
    }
    void TearDown() override {
        delete Plugins;
        Plugins = nullptr;
        Dm.reset();
        DataModuleTest::TearDown();
    }

    static int poolPackets(const TPacketTap& tap) {
        int n = 0;
        for (const auto& p : tap.Packets()) n += p.Cmd == TCmdID::Drune;
        return n;
    }

    static fs::path* Suite;
    static fs::path* Db;
    static QStringList* Pool;
    static std::vector<std::vector<std::string>>* Titles;
    static quoteserver::QuoteServerProcess* Server;
};
fs::path* MibbetE2E::Suite = nullptr;
fs::path* MibbetE2E::Db = nullptr;
QStringList* MibbetE2E::Pool = nullptr;
std::vector<std::vector<std::string>>* MibbetE2E::Titles = nullptr;
quoteserver::QuoteServerProcess* MibbetE2E::Server = nullptr;

}  // namespace

TEST_F(MibbetE2E, PoolPanelAndTitleTableShowTheServersRows) {
    ASSERT_FALSE(Pool->empty()) << "the sample has no trading-tool pool";
    ASSERT_FALSE(Titles->empty());
    TPacketTap tap(Server->port());
    Dm->Login(QStringLiteral("127.0.0.1"), tap.Port());
    ASSERT_TRUE(waitUntil([] { return Global().G_SocketState == TSocketState::ssLogon; }, 10000))
        << Server->log();
    // The names come from the code tables the login brings.
    TClientFileManater* sh = Global().G_FileManager_SH;
    TClientFileManater* sz = Global().G_FileManager_SZ;
    ASSERT_TRUE(waitUntil(
        [&] {
            TReadLock<TBufferFile_CodeNameEx> a(*sh->CodeName());
            TReadLock<TBufferFile_CodeNameEx> b(*sz->CodeName());
            return sh->CodeName()->RecordCount() > 0 && sz->CodeName()->RecordCount() > 0;
        },
        10000));

    // Created while connected: the start-up pool packet goes out once.
    const int before = poolPackets(tap);
    Plugins->Add(TPluginLib::Create(QStringLiteral("Mibbet"), QStringLiteral("TPluginMibbet")));
    Plugins->Add(TPluginLib::Create(QStringLiteral("Mibbet"), QStringLiteral("TPluginTZZA")));
    TPluginLib* tool = Plugins->FindPlugin(QStringLiteral("TPluginMibbet"));
    TPluginLib* titles = Plugins->FindPlugin(QStringLiteral("TPluginTZZA"));
    ASSERT_TRUE(tool && tool->Plugin()) << "libMibbet.so by name";
    ASSERT_TRUE(titles && titles->Plugin());
    ASSERT_TRUE(waitUntil([&] { return poolPackets(tap) == before + 1; }, 10000));

    // The host asks for the panels, then the timer passes ask the server.
    ASSERT_NE(tool->Plugin()->GetGridForm(), nullptr);
    ASSERT_NE(titles->Plugin()->GetTableForm(), nullptr);
    TfmMibbetGrid* grid = static_cast<TPluginMibbet*>(tool->Plugin())->GridForm();
    TfmTZZATable* table = static_cast<TPluginTZZA*>(titles->Plugin())->TableForm();
    tool->Plugin()->DoTimer(nullptr);
    titles->Plugin()->DoTimer(nullptr);

    ASSERT_TRUE(waitUntil([&] { return cells(grid->cxGrid1TableView1->model()) == *Pool; }, 10000))
        << cells(grid->cxGrid1TableView1->model()).join(QLatin1Char('/')).toStdString() << "\n"
        << Pool->join(QLatin1Char('/')).toStdString() << "\n"
        << Server->log() << AppLog();
    ASSERT_TRUE(waitUntil([&] { return table->ds->GetRecordCount() == int(Titles->size()); }, 10000));
    const QStringList shown = cells(table->grdtvgrd1TableView1->model());
    for (size_t i = 0; i < Titles->size(); ++i) {
        EXPECT_EQ(shown[int(i)], QString::fromStdString((*Titles)[i][1])) << i;
        EXPECT_EQ(table->ds->GetRecords(int(i)).ID, std::stoi((*Titles)[i][0])) << i;
    }
    EXPECT_EQ(poolPackets(tap), before + 1);
    EXPECT_EQ(Global().G_SocketState, TSocketState::ssLogon);

    grid->resize(472, 243);
    grid->show();
    table->resize(300, 230);
    table->show();
    QCoreApplication::processEvents();
    fs::create_directories("artifacts/mibbet");
    EXPECT_TRUE(grid->grab().save("artifacts/mibbet/grid_e2e.png"));
    EXPECT_TRUE(table->grab().save("artifacts/mibbet/tzza_e2e.png"));
}

TEST_F(MibbetE2E, StartUpPoolPacketIsDroppedWhileNotConnected) {
    TPacketTap tap(Server->port());
    Plugins->Add(TPluginLib::Create(QStringLiteral("Mibbet"), QStringLiteral("TPluginMibbet")));
    ASSERT_NE(Plugins->FindPlugin(QStringLiteral("TPluginMibbet")), nullptr);
    Dm->Login(QStringLiteral("127.0.0.1"), tap.Port());
    ASSERT_TRUE(waitUntil([] { return Global().G_SocketState == TSocketState::ssLogon; }, 10000))
        << Server->log();
    // Not kept for later: the login's own packets go out, the pool packet does not.
    ASSERT_TRUE(waitUntil([&] { return !tap.Packets().empty(); }, 10000));
    EXPECT_EQ(poolPackets(tap), 0);
}
