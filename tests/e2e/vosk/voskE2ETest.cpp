// The stock diagnoser end to end: quote-server over a sample database, the data module logging
// in with the real protocol libraries, the chart plug-in and the diagnoser loaded by class name.
// The pool panel shows the sample's pool rows (names from the code table the login brought), the
// diagnosis of SH600000 shows its sample score row, and the chart window, which the diagnosis
// has load the stock, draws a score on exactly the stock's score days.
//
// The store's headers use the word Qt defines as a keyword macro: they come first.
#include "stkDayFiles.h"
#include "stkFiles.h"

#include "pluginE2E.h"

#include "Vosk.Plugin.h"
#include "VoskGrid.h"
#include "VoskList.h"
#include "stkIndicatorPainters.h"
#include "stkKLineDataSource.h"
#include "stkKLineStore.h"
#include "stkKLineView.h"
#include "ufmKLine.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <set>

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

// SH600000 as a copy of a Shanghai stock the sample diagnosed (unless the sample drew that code
// itself), with its diagnosis row.
void addStock600000(e2esample::TSampleDb& db) {
    const auto diag = [&](const std::string& code) {
        return db.query("SELECT count(*) FROM sp_reply_rows WHERE name = '诊股器' AND args = '11,*,''" +
                        code + "'''")[0][0] != "0";
    };
    if (!db.query("SELECT 1 FROM stocks WHERE market = 1 AND code = '600000'").empty() && diag("600000"))
        return;
    const auto src = db.query(
        "SELECT code FROM stocks s WHERE market = 1 AND is_index = 0 AND code <> '600000' AND "
        "EXISTS (SELECT 1 FROM sp_reply_rows WHERE name = '诊股器' AND args = '11,*,''' || "
        "s.code || '''') ORDER BY code LIMIT 1");
    if (src.empty()) throw std::runtime_error("the sample diagnosed no Shanghai stock");
    const std::string from = src[0][0];
    for (const char* table :
         {"stocks", "quotes", "day_bars", "minutes", "bs_points", "score_days", "ilvo_days"})
        db.exec(std::string("DELETE FROM ") + table + " WHERE market = 1 AND code = '600000'");
    db.exec("DELETE FROM sp_reply_rows WHERE name = '诊股器' AND args = '11,*,''600000'''");
    db.copyStock(1, from, "600000", "浦发银行", "PFYH");
    db.exec(
        "INSERT INTO sp_reply_rows(name, args, row_no, fields) SELECT name, '11,*,''600000''', row_no, "
        "fields FROM "
        "sp_reply_rows WHERE name = '诊股器' AND args = '11,*,''" +
        from + "'''");
}

class VoskE2E : public e2esample::PluginE2ETest {
protected:
    static void SetUpTestSuite() {
        testApp();
        WriteSample("velmora-e2e-vosk-");
        try {
            e2esample::TSampleDb db(*Db);
            addStock600000(db);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        StartServer();
    }
    static void TearDownTestSuite() { StopServer(); }

    void SetUp() override {
        DataModuleTest::SetUp();
        UseDemoAccount();
        Global().G_StockCodeList = &List;
        TPluginVosk::SetHistoryBase(Dir);
        ASSERT_NO_FATAL_FAILURE(OpenModule());
        Plugins->Add(TPluginLib::Create(QStringLiteral("Brindle"), QStringLiteral("TPluginBrindle")));
        Plugins->Add(TPluginLib::Create(QStringLiteral("Vosk"), QStringLiteral("TPluginVosk")));
    }
    void TearDown() override {
        delete fmKLine;
        CloseModule();
        TPluginVosk::SetHistoryBase({});
        Global().G_StockCodeList = nullptr;
        DataModuleTest::TearDown();
    }
    std::vector<std::vector<std::string>> rows(const std::string& sql) const {
        return e2esample::TSampleDb(*Db, true).query(sql);
    }
    static void grab(QWidget* w, const char* name) {
        fs::create_directories("artifacts/vosk");
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QStringLiteral("artifacts/vosk/") + QString::fromLatin1(name)));
    }

    TStockCodeList List;
};

QString u(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

TEST_F(VoskE2E, PoolPanelDiagnosisAndScoreBandShowTheSampleRows) {
    TPluginLib* entry = Plugins->FindPlugin(QStringLiteral("TPluginVosk"));
    ASSERT_NE(entry, nullptr) << "libVosk.so by name";
    auto* vosk = static_cast<TPluginVosk*>(entry->Plugin());
    ASSERT_NE(Plugins->FindPlugin(QStringLiteral("TPluginBrindle")), nullptr) << "libBrindle.so by name";
    ASSERT_TRUE(LogIn());
    // The code tables the login brings give the names.
    TClientFileManater* sh = Global().G_FileManager_SH;
    ASSERT_TRUE(waitUntil(
        [&] {
            TReadLock<TBufferFile_CodeNameEx> lock(*sh->CodeName());
            return sh->CodeName()->IndexOf("600000") >= 0;
        },
        10000));

    // The panel, the diagnosis window and the status line come together.
    ASSERT_NE(vosk->GetGridForm(), nullptr);
    TfmVoskGrid* grid = vosk->GridForm();
    ASSERT_NE(fmVoskList, nullptr);
    const auto status =
        rows("SELECT json_extract(fields,'$[0]') FROM sp_reply_rows WHERE name = 'Free' AND args = '5'");
    ASSERT_EQ(status.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return Global().sstbrMain == u(status[0][0]); }, 60000))
        << Global().sstbrMain.toStdString();

    // The diagnosis window asked for the Shanghai index's quote and day bars when it opened: the
    // index's day file fills with the server's bars.
    const auto indexDays =
        rows("SELECT count(*), max(date) FROM day_bars WHERE market = 1 AND code = '000001'");
    ASSERT_NE(indexDays[0][0], "0");
    ASSERT_TRUE(waitUntil(
        [&] {
            TstkDataHeaderFull head{};
            try {
                return sh->Day()->ReadFile("000001", head) && std::to_string(head.Count) == indexDays[0][0] &&
                       std::to_string(head.Date) == indexDays[0][1];
            } catch (const std::exception&) {
                return false;
            }
        },
        10000));

    // The pool, as the database holds it.
    const auto pool = rows(
        "SELECT json_extract(fields,'$[0]'), json_extract(fields,'$[1]'), json_extract(fields,'$[2]'), "
        "json_extract(fields,'$[3]'), json_extract(fields,'$[4]'), s.name FROM sp_reply_rows r "
        "LEFT JOIN stocks s ON s.market = json_extract(fields,'$[1]') AND s.code = "
        "json_extract(fields,'$[0]') "
        "WHERE r.name = 'Free' AND r.args = '1' ORDER BY row_no");
    ASSERT_FALSE(pool.empty());
    vosk->DoTimer(nullptr);
    ASSERT_TRUE(waitUntil([&] { return grid->RowCount() == int(pool.size()); }, 60000))
        << grid->RowCount() << " of " << pool.size();
    for (size_t i = 0; i < pool.size(); ++i) {
        const auto& r = pool[i];
        const int row = int(i);
        EXPECT_EQ(grid->CellText(row, TfmVoskGrid::colCode), u(r[0])) << i;
        EXPECT_EQ(grid->CellText(row, TfmVoskGrid::colName), u(r[5])) << i;
        EXPECT_EQ(grid->CellText(row, TfmVoskGrid::colDate), u(r[2].substr(4, 2) + "-" + r[2].substr(6, 2)))
            << i;
        EXPECT_EQ(grid->CellText(row, TfmVoskGrid::colRise), QString::number(std::stod(r[4]), 'f', 1) + "%")
            << i;
        EXPECT_EQ(grid->CellText(row, TfmVoskGrid::colPool), u(r[3])) << i;
    }
    grid->resize(498, 300);
    grid->show();
    grab(grid, "pool-panel-e2e.png");

    // The chart window the diagnosis loads the stock into.
    CreateMDIChild<TfmKLine>(fmKLine, nullptr, nullptr, QString::fromUtf8("K线图"));
    ASSERT_NE(fmKLine, nullptr);
    fmKLine->resize(1112, 707);
    fmKLine->show();

    // Diagnosis of SH600000: the sample's score row.
    const auto diag = rows(
        "SELECT json_extract(fields,'$[0]'), json_extract(fields,'$[1]'), json_extract(fields,'$[2]'), "
        "json_extract(fields,'$[3]'), json_extract(fields,'$[4]') FROM sp_reply_rows WHERE name = '诊股器' "
        "AND "
        "args = '11,*,''600000'''");
    ASSERT_EQ(diag.size(), 1u);
    TVoskScore want;
    want.Score = std::stod(diag[0][0]);
    want.Rank = std::stoi(diag[0][1]);
    want.PrevScore = std::stod(diag[0][2]);
    want.PrevRank = std::stoi(diag[0][3]);
    want.Total = std::stoi(diag[0][4]);
    TfmVoskList* w = fmVoskList;
    w->SetBoxText(QStringLiteral("600000"));
    w->btn1->click();
    EXPECT_EQ(w->lblName->text(), QString::fromUtf8("浦发银行："));
    ASSERT_TRUE(waitUntil([&] { return w->lblSco->text() == VoskScoreText(want.Score); }, 60000))
        << w->lblSco->text().toStdString() << " want " << diag[0][0];
    EXPECT_EQ(w->lblOrd->text(), QString::number(want.Rank));
    EXPECT_EQ(w->lbl1->text(), VoskCompareLine(want));
    const auto history = TVoskHistory::Read(Dir / "UserData" / "demo" / "voskHistory.ini");
    ASSERT_GE(history.size(), 1u);
    EXPECT_EQ(history.back().Code, QStringLiteral("SH600000"));
    EXPECT_NEAR(history.back().Score, want.Score, 1e-9);
    w->resize(1000, 200);
    w->show();
    grab(w, "diagnosis-e2e.png");

    // The chart shows the stock, and its score band a score on exactly the score days.
    const auto days = rows("SELECT date FROM day_bars WHERE market = 1 AND code = '600000' ORDER BY date");
    std::map<uint32_t, float> scores;
    for (const auto& r : rows("SELECT date, score FROM score_days WHERE market = 1 AND code = '600000'"))
        scores[uint32_t(std::stoul(r[0]))] = std::stof(r[1]);
    ASSERT_FALSE(scores.empty());
    TstkKLinePainter* chart = fmKLine->pPaint;
    ASSERT_TRUE(waitUntil(
        [&] {
            return fmKLine->Code() == "600000" &&
                   chart->GetDataSource()->GetDayRecordCount() == int(days.size());
        },
        10000))
        << fmKLine->Code();
    ASSERT_TRUE(waitUntil(
        [&] {
            std::vector<TstkScoreDayRec> recs;
            return chart->GetStore() && chart->GetStore()->ReadScores("600000", recs) &&
                   recs.size() == scores.size();
        },
        10000));
    chart->SetViewType(1, vtScoreHis);
    chart->CalcViewData();
    auto* band = dynamic_cast<TstkScoreHis*>(chart->GetViews(1));
    ASSERT_NE(band, nullptr);
    const TstkLine& line = band->Series().Score;
    const TstkKLineDataSource& ds = *chart->GetDataSource();
    int shown = 0;
    for (int i = 0; i < ds.GetDayRecordCount(); ++i) {
        const uint32_t date = ds.GetDayRecords(i).FDate;
        const auto it = scores.find(date);
        EXPECT_EQ(line.HasValue(i), it != scores.end()) << date;
        if (it != scores.end() && line.HasValue(i)) {
            EXPECT_FLOAT_EQ(line.V[size_t(i)], it->second) << date;
            ++shown;
        }
    }
    EXPECT_GT(shown, 0);
    chart->Repaint();
    grab(fmKLine, "chart-score-band.png");
}
