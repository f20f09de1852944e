// The stock picker end to end: quote-server over a sample database, the data module logging in
// with the real protocol libraries, libDrune.so loaded by class name; the panel shows the
// sample's day list after the plug-in's timer step and the picker window the sample's picked
// pool, both compared with the rows the database holds.
#include "DataModuleTestSupport.h"

#include "Drune.Plugin.h"
#include "DruneAllData1.h"
#include "DruneGrid.h"
#include "DruneList.h"
#include "DruneList2.h"
#include "DruneList3.h"
#include "quoteServerProcess.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QTableWidget>

#include <sqlite3.h>
#include <sys/wait.h>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

// The stored fields of a procedure's reply rows (JSON arrays), in row order.
std::vector<std::vector<std::string>> storedRows(sqlite3* db, const std::string& name,
                                                 const std::string& args, int fields) {
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT fields FROM sp_reply_rows WHERE name = ?1 AND args = ?2 ORDER BY row_no",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, args.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString json = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // The arrays hold plain strings without commas or quotes inside.
        QString inner = json.mid(1, json.size() - 2);
        std::vector<std::string> row;
        for (QString f : inner.split(QLatin1Char(',')))
            row.push_back(f.remove(QLatin1Char('"')).toStdString());
        if (int(row.size()) == fields) out.push_back(row);
    }
    sqlite3_finalize(st);
    return out;
}

class DruneE2E : public DataModuleTest {
protected:
    static void SetUpTestSuite() {
        testApp();
        char tmpl[] = "/tmp/velmora-e2e-drune-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Suite = new fs::path(tmpl);
        Db = new fs::path(*Suite / "quotes.db");
        const std::string cmd = std::string(SAMPLE_GEN_EXE) + " --out '" + Db->string() +
                                "' --stocks 12 --days 120 --user demo:demo:8 > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Db->c_str(), &db), SQLITE_OK);
        Free = new std::vector<std::vector<std::string>>(storedRows(db, "Free", "2", 5));
        Picked = new std::vector<std::vector<std::string>>(storedRows(db, "选股器", "0,*", 5));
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
        delete Free;
        delete Picked;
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
        Plugins->Add(TPluginLib::Create(QStringLiteral("Drune"), QStringLiteral("TPluginDrune")));
    }
    void TearDown() override {
        delete Plugins;
        Plugins = nullptr;
        Dm.reset();
        DataModuleTest::TearDown();
    }

    static fs::path* Suite;
    static fs::path* Db;
    static std::vector<std::vector<std::string>>* Free;
    static std::vector<std::vector<std::string>>* Picked;
    static quoteserver::QuoteServerProcess* Server;
};
fs::path* DruneE2E::Suite = nullptr;
fs::path* DruneE2E::Db = nullptr;
std::vector<std::vector<std::string>>* DruneE2E::Free = nullptr;
std::vector<std::vector<std::string>>* DruneE2E::Picked = nullptr;
quoteserver::QuoteServerProcess* DruneE2E::Server = nullptr;

QString monthDay(const std::string& yyyymmdd) {
    return QString::fromStdString(yyyymmdd.substr(4, 2) + "-" + yyyymmdd.substr(6, 2));
}

}  // namespace

TEST_F(DruneE2E, PanelAndPickerWindowShowTheSamplePools) {
    TPluginLib* lib = Plugins->FindPlugin(QStringLiteral("TPluginDrune"));
    ASSERT_NE(lib, nullptr) << "libDrune.so by name";
    auto* p = dynamic_cast<TPluginDrune*>(lib->Plugin());
    ASSERT_NE(p, nullptr);
    Dm->Login(QStringLiteral("127.0.0.1"), Server->port());
    ASSERT_TRUE(waitUntil([] { return Global().G_SocketState == TSocketState::ssLogon; }, 10000))
        << Server->log();

    ASSERT_FALSE(Free->empty());
    ASSERT_FALSE(Picked->empty());
    p->GetGridForm();
    TfmDruneGrid* panel = p->Panel();
    ASSERT_NE(panel, nullptr);
    panel->resize(580, 243);
    panel->show();
    p->DoTimer(nullptr);
    QTableWidget* t = panel->cxGrid1TableView1;
    ASSERT_TRUE(waitUntil([&] { return t->rowCount() == int(Free->size()); }, 10000))
        << t->rowCount() << " of " << Free->size() << "\n"
        << Server->log() << AppLog();
    for (int r = 0; r < t->rowCount(); ++r) {
        const auto& row = (*Free)[size_t(r)];
        EXPECT_EQ(t->item(r, 0)->text().toStdString(), row[0]) << r;
        EXPECT_EQ(t->item(r, 2)->text(), monthDay(row[2])) << r;
        EXPECT_EQ(t->item(r, 3)->text(), QString::number(std::stod(row[4]), 'f', 1) + QLatin1Char('%')) << r;
        EXPECT_EQ(t->item(r, 4)->text().toStdString(), row[3]) << r;
    }
    fs::create_directories("artifacts/drune");
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->grab().save("artifacts/drune/panel_e2e.png"));

    // The picker window with the sample's picked pool (command 1).
    p->CallCmd(105, nullptr, 0);
    ASSERT_NE(fmDruneList, nullptr);
    p->CallCmd(1, nullptr, 0);
    ASSERT_TRUE(waitUntil([&] { return fmDruneList->DS1->GetRecordCount() == int(Picked->size()); }, 10000))
        << fmDruneList->DS1->GetRecordCount() << " of " << Picked->size();
    QAbstractItemModel* m = fmDruneList->grd1TableView1->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const auto& row = (*Picked)[size_t(r)];
        EXPECT_EQ(m->index(r, 1).data().toString().toStdString(), row[0]) << r;
        EXPECT_EQ(m->index(r, 3).data().toString(), QString::number(std::stod(row[4]), 'f', 2)) << r;
        const TDruneListRec rec = fmDruneList->DS1->GetRecords(r);
        EXPECT_EQ(rec.SortText, std::stoi(row[3]) & 31) << r;
        EXPECT_EQ(DateTimeToIntDate(rec.TDate), uint32_t(std::stoul(row[2]))) << r;
    }
    fmDruneList->showNormal();
    fmDruneList->resize(908, 585);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fmDruneList->grab().save("artifacts/drune/picker_e2e.png"));
    if (fs::is_directory("/work/wt/shots/w24")) {
        panel->grab().save("/work/wt/shots/w24/panel_e2e.png");
        fmDruneList->grab().save("/work/wt/shots/w24/picker_e2e.png");
    }
}
