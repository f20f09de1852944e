// The news lists end to end: quote-server over a sample database, the data module logging in
// with the real protocol library, libFerrul.so loaded by class name, and two list windows
// showing what the server answers: rows the test put in, and the sample's own rows read back
// from the database here.
#include "DataModuleTestSupport.h"

#include "Ferrul.Plugin.h"
#include "quoteServerProcess.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QTableView>

#include <sqlite3.h>
#include <sys/wait.h>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    const std::string text = err ? err : "";
    sqlite3_free(err);
    ASSERT_EQ(rc, SQLITE_OK) << text << ": " << sql;
}

// The sample's stored fields of one list (JSON arrays of three strings), in row order.
std::vector<std::vector<std::string>> storedRows(sqlite3* db, const std::string& args) {
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT json_extract(fields,'$[0]'), json_extract(fields,'$[1]'), json_extract(fields,'$[2]') "
        "FROM sp_reply_rows WHERE name = 'Harrowin资讯' AND args = ?1 ORDER BY row_no",
        -1, &st, nullptr);
    sqlite3_bind_text(st, 1, args.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < 3; ++i) {
            const auto* t = sqlite3_column_text(st, i);
            row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        out.push_back(row);
    }
    sqlite3_finalize(st);
    return out;
}

QStringList cells(TfmFerrulList* form) {
    QStringList out;
    QAbstractItemModel* m = form->grdtvgrd1TableView1->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString() + QLatin1Char('|') + m->index(r, 1).data().toString();
    return out;
}

class FerrulE2E : public DataModuleTest {
protected:
    static void SetUpTestSuite() {
        testApp();
        char tmpl[] = "/tmp/velmora-e2e-ferrul-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Suite = new fs::path(tmpl);
        Db = new fs::path(*Suite / "quotes.db");
        const std::string cmd = std::string(SAMPLE_GEN_EXE) + " --out '" + Db->string() +
                                "' --stocks 12 --days 120 --user demo:demo:8 > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Db->c_str(), &db), SQLITE_OK);
        // The sector list answers with rows of the test's own, one of them with a quote inside.
        exec(db, "DELETE FROM sp_reply_rows WHERE name = 'Harrowin资讯' AND args = '6,*'");
        exec(db,
             "INSERT INTO sp_reply_rows(name, args, row_no, fields) VALUES"
             "('Harrowin资讯', '6,*', 1, '[\"9001\",\"2026-12-17 09:35:10\",\"券商板块午后拉升\"]'),"
             "('Harrowin资讯', '6,*', 2, '[\"9002\",\"2026-12-16 14:05\",\"半导体\\\"O''Neil\\\"指数\"]'),"
             "('Harrowin资讯', '6,*', 3, '[\"9003\",\"\",\"无日期的条目\"]')");
        Sample0 = new std::vector<std::vector<std::string>>(storedRows(db, "0,*"));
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
        delete Sample0;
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
        Plugins->Add(TPluginLib::Create(QStringLiteral("Ferrul"), QStringLiteral("TPluginFerrul")));
    }
    void TearDown() override {
        delete Plugins;
        Plugins = nullptr;
        Dm.reset();
        DataModuleTest::TearDown();
    }

    static fs::path* Suite;
    static fs::path* Db;
    static std::vector<std::vector<std::string>>* Sample0;
    static quoteserver::QuoteServerProcess* Server;
};
fs::path* FerrulE2E::Suite = nullptr;
fs::path* FerrulE2E::Db = nullptr;
std::vector<std::vector<std::string>>* FerrulE2E::Sample0 = nullptr;
quoteserver::QuoteServerProcess* FerrulE2E::Server = nullptr;

}  // namespace

TEST_F(FerrulE2E, ListWindowsShowTheServersRows) {
    ASSERT_NE(Plugins->FindPlugin(QStringLiteral("TPluginFerrul")), nullptr) << "libFerrul.so by name";
    Dm->Login(QStringLiteral("127.0.0.1"), Server->port());
    ASSERT_TRUE(waitUntil([] { return Global().G_SocketState == TSocketState::ssLogon; }, 10000))
        << Server->log();

    TPluginFerrul::OpenList(6);
    ASSERT_NE(FerrulForms[6], nullptr);
    FerrulForms[6]->resize(520, 200);
    FerrulForms[6]->show();
    const QStringList want = {QString::fromUtf8("26-12-17 09:35|券商板块午后拉升"),
                              QString::fromUtf8("26-12-16 14:05|半导体\"O'Neil\"指数"),
                              QString::fromUtf8("|无日期的条目")};
    ASSERT_TRUE(waitUntil([&] { return cells(FerrulForms[6]).size() == 3; }, 10000))
        << cells(FerrulForms[6]).join(QLatin1Char('/')).toStdString() << "\n"
        << Server->log() << AppLog();
    EXPECT_EQ(cells(FerrulForms[6]), want);
    QCoreApplication::processEvents();
    fs::create_directories("artifacts/ferrul");
    EXPECT_TRUE(FerrulForms[6]->grab().save("artifacts/ferrul/bkfy_e2e.png"));

    // The sample's own list of kind 0, as the database holds it.
    ASSERT_FALSE(Sample0->empty());
    TPluginFerrul::OpenList(0);
    ASSERT_TRUE(waitUntil([&] { return cells(FerrulForms[0]).size() == int(Sample0->size()); }, 10000))
        << cells(FerrulForms[0]).size() << " of " << Sample0->size();
    const QStringList got = cells(FerrulForms[0]);
    for (size_t i = 0; i < Sample0->size(); ++i) {
        const auto& row = (*Sample0)[i];
        TFerrulRec expected;
        FerrulParseRow(false, &expected, QString::fromStdString(row[0] + "Г" + row[1] + "Г" + row[2] + "ГΕ"));
        EXPECT_EQ(got[int(i)],
                  FerrulDateText(expected.Dt) + QLatin1Char('|') + QString::fromStdString(row[2]))
            << i;
        EXPECT_EQ(FerrulForms[0]->ds->GetRecords(int(i)).ID, std::stoi(row[0])) << i;
    }
}
