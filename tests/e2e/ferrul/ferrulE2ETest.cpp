// The news lists end to end: quote-server over a sample database, the data module logging in
// with the real protocol library, libFerrul.so loaded by class name, and two list windows
// showing what the server answers: rows the test put in, and the sample's own rows read back
// from the database here.
#include "pluginE2E.h"

#include "Ferrul.Plugin.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QTableView>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

QStringList cells(TColumnGridForm* form) {
    QStringList out;
    QAbstractItemModel* m = form->Grid(0)->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString() + QLatin1Char('|') + m->index(r, 1).data().toString();
    return out;
}

class FerrulE2E : public e2esample::PluginE2ETest {
protected:
    static void SetUpTestSuite() {
        testApp();
        WriteSample("velmora-e2e-ferrul-");
        {
            e2esample::TSampleDb db(*Db);
            // The sector list answers with rows of the test's own, one of them with a quote inside.
            db.exec("DELETE FROM sp_reply_rows WHERE name = 'Harrowin资讯' AND args = '6,*'");
            db.exec(
                "INSERT INTO sp_reply_rows(name, args, row_no, fields) VALUES"
                "('Harrowin资讯', '6,*', 1, '[\"9001\",\"2026-12-17 09:35:10\",\"券商板块午后拉升\"]'),"
                "('Harrowin资讯', '6,*', 2, '[\"9002\",\"2026-12-16 14:05\",\"半导体\\\"O''Neil\\\"指数\"]'),"
                "('Harrowin资讯', '6,*', 3, '[\"9003\",\"\",\"无日期的条目\"]')");
            // The sample's stored fields of the list of kind 0 (JSON arrays of three strings).
            Sample0 = new std::vector<std::vector<std::string>>(db.storedRows("Harrowin资讯", "0,*", 3));
        }
        StartServer();
    }
    static void TearDownTestSuite() {
        StopServer();
        delete Sample0;
    }

    void SetUp() override {
        PluginE2ETest::SetUp();
        Plugins->Add(TPluginLib::Create(QStringLiteral("Ferrul"), QStringLiteral("TPluginFerrul")));
    }

    static std::vector<std::vector<std::string>>* Sample0;
};
std::vector<std::vector<std::string>>* FerrulE2E::Sample0 = nullptr;

}  // namespace

TEST_F(FerrulE2E, ListWindowsShowTheServersRows) {
    ASSERT_NE(Plugins->FindPlugin(QStringLiteral("TPluginFerrul")), nullptr) << "libFerrul.so by name";
    ASSERT_TRUE(LogIn());

    TPluginFerrul::OpenList(6);
    ASSERT_NE(FerrulForms[6], nullptr);
    FerrulForms[6]->resize(520, 200);
    FerrulForms[6]->show();
    const QStringList want = {QString::fromUtf8("26-12-17 09:35|券商板块午后拉升"),
                              QString::fromUtf8("26-12-16 14:05|半导体\"O'Neil\"指数"),
                              QString::fromUtf8("|无日期的条目")};
    ASSERT_TRUE(waitUntil([&] { return cells(FerrulForms[6]).size() == 3; }, 60000))
        << cells(FerrulForms[6]).join(QLatin1Char('/')).toStdString() << "\n"
        << Server->log() << AppLog();
    EXPECT_EQ(cells(FerrulForms[6]), want);
    QCoreApplication::processEvents();
    fs::create_directories("artifacts/ferrul");
    EXPECT_TRUE(FerrulForms[6]->grab().save("artifacts/ferrul/bkfy_e2e.png"));

    // The sample's own list of kind 0, as the database holds it.
    ASSERT_FALSE(Sample0->empty());
    TPluginFerrul::OpenList(0);
    ASSERT_TRUE(waitUntil([&] { return cells(FerrulForms[0]).size() == int(Sample0->size()); }, 60000))
        << cells(FerrulForms[0]).size() << " of " << Sample0->size();
    const QStringList got = cells(FerrulForms[0]);
    for (size_t i = 0; i < Sample0->size(); ++i) {
        const auto& row = (*Sample0)[i];
        const TGridColumns columns = FerrulColumns(false);
        TGridRow expected;
        ParseGridRow(columns, &expected, QString::fromStdString(row[0] + "Г" + row[1] + "Г" + row[2] + "ГΕ"));
        EXPECT_EQ(got[int(i)], GridCellText(columns[1], expected.Values[1]) + QLatin1Char('|') +
                                   QString::fromStdString(row[2]))
            << i;
        EXPECT_EQ(FerrulForms[0]->Source(0)->Value(int(i), 0).toInt(), std::stoi(row[0])) << i;
    }
}
