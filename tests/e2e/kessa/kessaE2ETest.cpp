// The statistics menu end to end: quote-server over a sample database, the data module logging
// in with the real protocol library, libKessa.so loaded by class name, and three windows (a
// query window asked by date and by code, the two-grid window, a list window) showing what the
// server answers, each row checked against the sample's stored fields read back here.
#include "DataModuleTestSupport.h"

#include "Kessa.Plugin.h"
#include "quoteServerProcess.h"

#include <QAbstractItemModel>
#include <QDateEdit>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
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

// The stored rows of one reply as reply text ("f0Гf1Г...ГΕ" per row), in row order.
QString storedReply(sqlite3* db, const std::string& name, const std::string& args) {
    QString out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT fields FROM sp_reply_rows WHERE name = ?1 AND args = ?2 ORDER BY row_no",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, args.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> rows;
    while (sqlite3_step(st) == SQLITE_ROW)
        rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const std::string& fields : rows) {
        sqlite3_prepare_v2(db, "SELECT value FROM json_each(?1) ORDER BY key", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, fields.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* t = sqlite3_column_text(st, 0);
            out += QString::fromUtf8(t ? reinterpret_cast<const char*>(t) : "") + QChar(0x0413);
        }
        sqlite3_finalize(st);
        out += QChar(0x0395);
    }
    return out;
}

// What a grid over AColumns shows for a reply, worked out here from the reply text.
QStringList expectedCells(TGridColumns AColumns, const QString& AReply) {
    QStringList out;
    for (const QString& row : AReply.split(QChar(0x0395), Qt::SkipEmptyParts)) {
        TGridRow r;
        ParseGridRow(AColumns, &r, row + QChar(0x0395));
        QStringList cells;
        for (size_t i = 0; i < AColumns.size(); ++i)
            if (AColumns[i].Caption) cells << GridCellText(AColumns[i], r.Values[i]);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList cells(QTableView* view) {
    QStringList out;
    QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c) row << m->index(r, c).data().toString();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

class KessaE2E : public DataModuleTest {
protected:
    static void SetUpTestSuite() {
        testApp();
        char tmpl[] = "/tmp/velmora-e2e-kessa-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Suite = new fs::path(tmpl);
        Db = new fs::path(*Suite / "quotes.db");
        const std::string cmd = std::string(SAMPLE_GEN_EXE) + " --out '" + Db->string() +
                                "' --stocks 12 --days 120 --user demo:demo:8 > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Db->c_str(), &db), SQLITE_OK);
        // A block trade of the test's own on a fixed day, one of its texts with a quote inside,
        // and one row without a date.
        exec(db, "DELETE FROM sp_reply_rows WHERE name = '百宝箱' AND args = '16,*,''2012-03-05'''");
        exec(db,
             "INSERT INTO sp_reply_rows(name, args, row_no, fields) VALUES"
             "('百宝箱', '16,*,''2012-03-05''', 1, "
             "'[\"2012-03-05\",\"600000\",\"浦发银行\",\"9.5\",\"120\",\"1140\",\"O''Neil证券\",\"机构专用\","
             "\"9.88\",\"-3.85\"]'),"
             "('百宝箱', '16,*,''2012-03-05''', 2, "
             "'[\"\",\"000001\",\"平安银行\",\"11.2\",\"300.5\",\"3365.6\",\"机构专用\",\"华泰证券\",\"11."
             "02\",\"1.63\"]')");
        Trades = new QString(storedReply(db, "百宝箱", "15,*"));
        TradesByDay = new QString(storedReply(db, "百宝箱", "16,*,'2012-03-05'"));
        Holders = new QString(storedReply(db, "百宝箱", "2,*"));
        LockUps = new QString(storedReply(db, "百宝箱", "3,*"));
        Months = new QString(storedReply(db, "百宝箱", "21,*"));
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
        for (QString* s : {Trades, TradesByDay, Holders, LockUps, Months}) delete s;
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
        Plugins->Add(TPluginLib::Create(QStringLiteral("Kessa"), QStringLiteral("TPluginKessa")));
    }
    void TearDown() override {
        delete Plugins;
        Plugins = nullptr;
        Dm.reset();
        DataModuleTest::TearDown();
    }
    // Waits for the grid to show exactly the rows the server's reply gives.
    ::testing::AssertionResult shows(QTableView* view, const QStringList& want) {
        if (want.isEmpty()) return ::testing::AssertionFailure() << "the sample has no rows here";
        if (waitUntil([&] { return cells(view) == want; }, 10000)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << cells(view).join(QLatin1Char('/')).toStdString() << "\n  want "
               << want.join(QLatin1Char('/')).toStdString() << "\n"
               << Server->log() << AppLog();
    }

    static fs::path* Suite;
    static fs::path* Db;
    static QString *Trades, *TradesByDay, *Holders, *LockUps, *Months;
    static quoteserver::QuoteServerProcess* Server;
};
fs::path* KessaE2E::Suite = nullptr;
fs::path* KessaE2E::Db = nullptr;
QString* KessaE2E::Trades = nullptr;
QString* KessaE2E::TradesByDay = nullptr;
QString* KessaE2E::Holders = nullptr;
QString* KessaE2E::LockUps = nullptr;
QString* KessaE2E::Months = nullptr;
quoteserver::QuoteServerProcess* KessaE2E::Server = nullptr;

}  // namespace

TEST_F(KessaE2E, WindowsShowTheServersRows) {
    ASSERT_NE(Plugins->FindPlugin(QStringLiteral("TPluginKessa")), nullptr) << "libKessa.so by name";
    Dm->Login(QStringLiteral("127.0.0.1"), Server->port());
    ASSERT_TRUE(waitUntil([] { return Global().G_SocketState == TSocketState::ssLogon; }, 10000))
        << Server->log();

    // A query window: its default list, then a day and a code of the list.
    TPluginKessa::RunEntry(2);
    TfmKessaGrid* trades = KessaGridForms[kgBlockTrades];
    ASSERT_NE(trades, nullptr);
    const TGridColumns tradeColumns = C_KessaGrids[kgBlockTrades].Columns[0];
    EXPECT_TRUE(shows(trades->Grid(0), expectedCells(tradeColumns, *Trades)));
    trades->edtDate1->setDate(QDate(2012, 3, 5));
    trades->btn1->click();
    const QStringList byDay = expectedCells(tradeColumns, *TradesByDay);
    ASSERT_EQ(byDay.size(), 2);
    EXPECT_EQ(byDay[0], QString::fromUtf8(
                            "2012-03-05|600000|浦发银行|9.50|120.00|1140.00|O'Neil证券|机构专用|9.88|-3.85"));
    EXPECT_TRUE(byDay[1].startsWith(QStringLiteral("|000001|"))) << "no date: an empty cell";
    EXPECT_TRUE(shows(trades->Grid(0), byDay));
    trades->cxgrpbx1->show();
    trades->resize(760, 300);
    trades->show();
    QCoreApplication::processEvents();
    fs::create_directories("artifacts/kessa");
    EXPECT_TRUE(trades->grab().save("artifacts/kessa/dzjy_e2e.png"));

    const QString code = Trades->section(QChar(0x0413), 1, 1);
    ASSERT_EQ(code.size(), 6);
    trades->rb2->setChecked(true);
    trades->edt1->setText(code);
    trades->btn1->click();
    ASSERT_TRUE(waitUntil(
        [&] { return !cells(trades->Grid(0)).isEmpty() && cells(trades->Grid(0)) != byDay; }, 10000));
    EXPECT_TRUE(shows(trades->Grid(0), [&] {
        QStringList want;
        for (const QString& row : expectedCells(tradeColumns, *Trades))
            if (row.section(QLatin1Char('|'), 1, 1) == code) want << row;
        return want;
    }()));

    // The two-grid window: both replies in their own grid.
    TPluginKessa::RunEntry(5);
    TfmKessaGrid* holders = KessaGridForms[kgHolders];
    ASSERT_NE(holders, nullptr);
    EXPECT_TRUE(shows(holders->Grid(0), expectedCells(C_KessaGrids[kgHolders].Columns[0], *Holders)));
    EXPECT_TRUE(shows(holders->Grid(1), expectedCells(C_KessaGrids[kgHolders].Columns[1], *LockUps)));

    // A list window.
    TPluginKessa::RunEntry(17);
    TfmKessaGrid* months = KessaGridForms[kgMonthly];
    ASSERT_NE(months, nullptr);
    EXPECT_TRUE(shows(months->Grid(0), expectedCells(C_KessaGrids[kgMonthly].Columns[0], *Months)));
}
