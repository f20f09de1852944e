// The statistics menu end to end: quote-server over a sample database, the data module logging
// in with the real protocol library, libKessa.so loaded by class name, and three windows (a
// query window asked by date and by code, the two-grid window, a list window) showing what the
// server answers, each row checked against the sample's stored fields read back here.
#include "pluginE2E.h"

#include "Kessa.Plugin.h"

#include <QAbstractItemModel>
#include <QDateEdit>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

// The stored rows of one reply as reply text ("f0Гf1Г...ГΕ" per row), in row order.
QString storedReply(const e2esample::TSampleDb& db, const std::string& name, const std::string& args) {
    QString out;
    for (const auto& row : db.storedRows(name, args)) {
        for (const std::string& field : row) out += QString::fromUtf8(field.c_str()) + QChar(0x0413);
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
    return e2esample::cells(view->model());
}

class KessaE2E : public e2esample::PluginE2ETest {
protected:
    static void SetUpTestSuite() {
        testApp();
        WriteSample("velmora-e2e-kessa-");
        {
            e2esample::TSampleDb db(*Db);
            // A block trade of the test's own on a fixed day, one of its texts with a quote inside,
            // and one row without a date.
            db.exec("DELETE FROM sp_reply_rows WHERE name = '百宝箱' AND args = '16,*,''2012-03-05'''");
            db.exec(
                "INSERT INTO sp_reply_rows(name, args, row_no, fields) VALUES"
                "('百宝箱', '16,*,''2012-03-05''', 1, "
                "'[\"2012-03-05\",\"600000\",\"浦发银行\",\"9.5\",\"120\",\"1140\",\"O''Neil证券\","
                "\"机构专用\","
                "\"9.88\",\"-3.85\"]'),"
                "('百宝箱', '16,*,''2012-03-05''', 2, "
                "'[\"\",\"000001\",\"平安银行\",\"11.2\",\"300.5\",\"3365.6\",\"机构专用\",\"华泰证券\",\"11."
                "02\",\"1.63\"]')");
            Trades = new QString(storedReply(db, "百宝箱", "15,*"));
            TradesByDay = new QString(storedReply(db, "百宝箱", "16,*,'2012-03-05'"));
            Holders = new QString(storedReply(db, "百宝箱", "2,*"));
            LockUps = new QString(storedReply(db, "百宝箱", "3,*"));
            Months = new QString(storedReply(db, "百宝箱", "21,*"));
        }
        StartServer();
    }
    static void TearDownTestSuite() {
        StopServer();
        for (QString* s : {Trades, TradesByDay, Holders, LockUps, Months}) delete s;
    }

    void SetUp() override {
        PluginE2ETest::SetUp();
        Dm->LoadSkin();  // the shipped look, for the pictures
        Plugins->Add(TPluginLib::Create(QStringLiteral("Kessa"), QStringLiteral("TPluginKessa")));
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

    static QString *Trades, *TradesByDay, *Holders, *LockUps, *Months;
};
QString* KessaE2E::Trades = nullptr;
QString* KessaE2E::TradesByDay = nullptr;
QString* KessaE2E::Holders = nullptr;
QString* KessaE2E::LockUps = nullptr;
QString* KessaE2E::Months = nullptr;

}  // namespace

TEST_F(KessaE2E, WindowsShowTheServersRows) {
    ASSERT_NE(Plugins->FindPlugin(QStringLiteral("TPluginKessa")), nullptr) << "libKessa.so by name";
    ASSERT_TRUE(LogIn());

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
