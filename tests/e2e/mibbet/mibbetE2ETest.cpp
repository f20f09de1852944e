// The trading tool end to end: quote-server over a sample database, the data module logging in
// with the real protocol libraries through a relay that notes the terminal's packets,
// libMibbet.so loaded by class name, and the pool panel and the title table showing what the
// server answers, checked against the sample's rows and stock names read from the database here.
#include "pluginE2E.h"

#include "JMW_Protocol_Const.h"
#include "Mibbet.Plugin.h"
#include "TZZA.Plugin.h"
#include "dateTime.h"
#include "packetTap.h"
#include "stkFiles.h"
#include "stkRealtimeFiles.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QTableWidget>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

std::string stockName(const e2esample::TSampleDb& db, const std::string& market, const std::string& code) {
    const auto rows = db.query("SELECT name FROM stocks WHERE market = ?1 AND code = ?2",
                               {std::to_string(std::stoi(market)), code});
    return rows.empty() ? std::string() : rows[0][0];
}

using e2esample::cells;

class MibbetE2E : public e2esample::PluginE2ETest {
protected:
    static void SetUpTestSuite() {
        testApp();
        WriteSample("velmora-e2e-mibbet-");
        {
            const e2esample::TSampleDb db(*Db);
            Pool = new QStringList();
            for (const auto& r : db.storedRows("Free", "3", 4)) {
                TMibbetPoolRow row;
                row.Rise = std::stod(r[3]);
                row.BDate = std::stoi(r[2]);
                *Pool << QString::fromStdString(r[0] + "|" + stockName(db, r[1], r[0])) + QLatin1Char('|') +
                             MibbetRiseText(row.Rise) + QLatin1Char('|') +
                             QString::fromStdString(IntDateMonthDay(row.BDate));
            }
            Titles = new std::vector<std::vector<std::string>>(db.storedRows("炒股器", "19", 2));
        }
        StartServer();
    }
    static void TearDownTestSuite() {
        StopServer();
        delete Pool;
        delete Titles;
    }

    static int poolPackets(const TPacketTap& tap) {
        int n = 0;
        for (const auto& p : tap.Packets()) n += p.Cmd == TCmdID::Drune;
        return n;
    }

    static QStringList* Pool;
    static std::vector<std::vector<std::string>>* Titles;
};
QStringList* MibbetE2E::Pool = nullptr;
std::vector<std::vector<std::string>>* MibbetE2E::Titles = nullptr;

}  // namespace

TEST_F(MibbetE2E, PoolPanelAndTitleTableShowTheServersRows) {
    ASSERT_FALSE(Pool->empty()) << "the sample has no trading-tool pool";
    ASSERT_FALSE(Titles->empty());
    TPacketTap tap(Server->port());
    ASSERT_TRUE(LogIn(tap.Port()));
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
    ASSERT_TRUE(waitUntil([&] { return poolPackets(tap) == before + 1; }, 60000));

    // The host asks for the panels, then the timer passes ask the server.
    ASSERT_NE(tool->Plugin()->GetGridForm(), nullptr);
    ASSERT_NE(titles->Plugin()->GetTableForm(), nullptr);
    TfmMibbetGrid* grid = static_cast<TPluginMibbet*>(tool->Plugin())->GridForm();
    TColumnGridForm* table = static_cast<TPluginTZZA*>(titles->Plugin())->TableForm();
    tool->Plugin()->DoTimer(nullptr);
    titles->Plugin()->DoTimer(nullptr);

    ASSERT_TRUE(waitUntil([&] { return cells(grid->cxGrid1TableView1->model()) == *Pool; }, 60000))
        << cells(grid->cxGrid1TableView1->model()).join(QLatin1Char('/')).toStdString() << "\n"
        << Pool->join(QLatin1Char('/')).toStdString() << "\n"
        << Server->log() << AppLog();
    ASSERT_TRUE(waitUntil([&] { return table->Source(0)->GetRecordCount() == int(Titles->size()); }, 60000));
    const QStringList shown = cells(table->Grid(0)->model());
    for (size_t i = 0; i < Titles->size(); ++i) {
        EXPECT_EQ(shown[int(i)], QString::fromStdString((*Titles)[i][1])) << i;
        EXPECT_EQ(table->Source(0)->Value(int(i), C_TZZA_ID).toInt(), std::stoi((*Titles)[i][0])) << i;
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
    ASSERT_TRUE(LogIn(tap.Port()));
    // Not kept for later: the login's own packets go out, the pool packet does not.
    ASSERT_TRUE(waitUntil([&] { return !tap.Packets().empty(); }, 60000));
    EXPECT_EQ(poolPackets(tap), 0);
}
