// The stock picker end to end: quote-server over a sample database, the data module logging in
// with the real protocol libraries, libDrune.so loaded by class name; the panel shows the
// sample's day list after the plug-in's timer step and the picker window the sample's picked
// pool, both compared with the rows the database holds.
#include "pluginE2E.h"

#include "Drune.Plugin.h"
#include "DruneAllData1.h"
#include "DruneGrid.h"
#include "DruneList.h"
#include "DruneList2.h"
#include "DruneList3.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QTableWidget>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

// The sample's reply rows of five fields.
std::vector<std::vector<std::string>> poolRows(const fs::path& db, const std::string& name,
                                               const std::string& args) {
    auto rows = e2esample::storedRows(db, name, args);
    // Rows of any other width are dropped, so the tests can read up to row[4] without a bounds
    // check, and the row counts they wait for leave such rows out.
    std::erase_if(rows, [](const auto& r) { return r.size() != 5; });
    return rows;
}

// Both pools are read once per suite, straight from the database and before the server starts, so
// the expected values never pass through the code under test. They are heap-allocated in
// SetUpTestSuite and freed in TearDownTestSuite.
class DruneE2E : public e2esample::PluginE2ETest {
protected:
    static void SetUpTestSuite() {
        testApp();
        WriteSample("velmora-e2e-drune-");
        Free = new std::vector<std::vector<std::string>>(poolRows(*Db, "Free", "2"));
        Picked = new std::vector<std::vector<std::string>>(poolRows(*Db, "选股器", "0,*"));
        StartServer();
    }
    static void TearDownTestSuite() {
        StopServer();
        delete Free;
        delete Picked;
    }

    void SetUp() override {
        PluginE2ETest::SetUp();
        // Added after the base SetUp and before LogIn, so the plug-in is already registered when
        // the test logs in.
        Plugins->Add(TPluginLib::Create(QStringLiteral("Drune"), QStringLiteral("TPluginDrune")));
    }

    static std::vector<std::vector<std::string>>* Free;
    static std::vector<std::vector<std::string>>* Picked;
};
std::vector<std::vector<std::string>>* DruneE2E::Free = nullptr;
std::vector<std::vector<std::string>>* DruneE2E::Picked = nullptr;

// Needs at least six characters, since substr throws past the end: "20261217" gives "12-17".
QString monthDay(const std::string& yyyymmdd) {
    return QString::fromStdString(yyyymmdd.substr(4, 2) + "-" + yyyymmdd.substr(6, 2));
}

}  // namespace

TEST_F(DruneE2E, PanelAndPickerWindowShowTheSamplePools) {
    TPluginLib* lib = Plugins->FindPlugin(QStringLiteral("TPluginDrune"));
    ASSERT_NE(lib, nullptr) << "libDrune.so by name";
    auto* p = dynamic_cast<TPluginDrune*>(lib->Plugin());
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(LogIn());

    ASSERT_FALSE(Free->empty());
    ASSERT_FALSE(Picked->empty());
    p->GetGridForm();
    TfmDruneGrid* panel = p->Panel();
    ASSERT_NE(panel, nullptr);
    panel->resize(580, 243);
    panel->show();
    // Called directly, so the test does not depend on the host's timer. The rows come later, hence
    // the wait on the row count.
    p->DoTimer(nullptr);
    QTableWidget* t = panel->cxGrid1TableView1;
    // An ASSERT, because the loop below uses the table's row number as an index into Free.
    ASSERT_TRUE(waitUntil([&] { return t->rowCount() == int(Free->size()); }, 60000))
        << t->rowCount() << " of " << Free->size() << "\n"
        << Server->log() << AppLog();
    for (int r = 0; r < t->rowCount(); ++r) {
        const auto& row = (*Free)[size_t(r)];
        EXPECT_EQ(t->item(r, 0)->text().toStdString(), row[0]) << r;
        EXPECT_EQ(t->item(r, 2)->text(), monthDay(row[2])) << r;
        // The stored number is rounded to one decimal: "3.456" is expected as "3.5%".
        EXPECT_EQ(t->item(r, 3)->text(), QString::number(std::stod(row[4]), 'f', 1) + QLatin1Char('%')) << r;
        EXPECT_EQ(t->item(r, 4)->text().toStdString(), row[3]) << r;
    }
    fs::create_directories("artifacts/drune");
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->grab().save("artifacts/drune/panel_e2e.png"));

    // The picker window with the sample's picked pool (command 1).
    p->CallCmd(105, nullptr, 0);
    // Command 105 has to come first: the wait after command 1 dereferences fmDruneList.
    ASSERT_NE(fmDruneList, nullptr);
    p->CallCmd(1, nullptr, 0);
    ASSERT_TRUE(waitUntil([&] { return fmDruneList->DS1->GetRecordCount() == int(Picked->size()); }, 60000))
        << fmDruneList->DS1->GetRecordCount() << " of " << Picked->size();
    QAbstractItemModel* m = fmDruneList->grd1TableView1->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const auto& row = (*Picked)[size_t(r)];
        EXPECT_EQ(m->index(r, 1).data().toString().toStdString(), row[0]) << r;
        EXPECT_EQ(m->index(r, 3).data().toString(), QString::number(std::stod(row[4]), 'f', 2)) << r;
        const TDruneListRec rec = fmDruneList->DS1->GetRecords(r);
        // Only the low five bits of the stored number are expected in SortText: 37 & 31 gives 5.
        EXPECT_EQ(int(rec.SortText), std::stoi(row[3]) & 31) << r;
        // The record's date is turned back into a yyyymmdd integer, so 17 December 2026 compares
        // as 20261217.
        EXPECT_EQ(DateTimeToIntDate(TDateTime(rec.TDate)), uint32_t(std::stoul(row[2]))) << r;
    }
    fmDruneList->showNormal();
    fmDruneList->resize(908, 585);
    // Lets pending show, resize and layout events run before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fmDruneList->grab().save("artifacts/drune/picker_e2e.png"));
}
