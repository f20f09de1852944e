// The chart window end to end: quote-server over a sample database, the data module logging in
// with the real protocol library, the chart plug-in loaded by name from libBrindle.so, and the
// chart window opening SH600000. Its views' data (day bars, weekly bars, forward-adjusted bars,
// today's minutes, the quote panel) are checked against the database rows, computed here
// independently; pictures of the window are kept under tests/artifacts/charts/.
//
// The store's headers use the word Qt defines as a keyword macro: they come first.
#include "stkFiles.h"
#include "stkRealtimeFiles.h"
#include "stkStockStores.h"

#include "pluginE2E.h"

#include <QDate>
#include <QImage>

#include <array>
#include <cmath>
#include <map>

#include <QKeyEvent>
#include <QPainter>
#include "Brindle.Commands.h"
#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Requests.h"
#include "cxGridExt.h"
#include "packetTap.h"
#include "stkInfoPanel.h"
#include "stkKLineControlBar.h"
#include "stkKLineDataSource.h"
#include "stkKLineInfoForm.h"
#include "stkKLineView.h"
#include "stkRealtimeView.h"
#include "ufmKLine.h"
#include "ufmKeyWizzard.h"

using namespace dmtest;
namespace fs = std::filesystem;

namespace {

struct Bar {
    uint32_t date;
    double open, high, low, close, volume, amount;
};

struct Event {
    uint32_t date;
    double dividend, bonus, extension, issue, issuePrice;
};

using e2esample::TSampleDb;

class Rows {
public:
    Rows(const TSampleDb& db, const std::string& sql) {
        if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &FStmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db.handle())) + ": " + sql);
        Next();
    }
    ~Rows() { sqlite3_finalize(FStmt); }
    bool Eof() const { return FEof; }
    void Next() { FEof = sqlite3_step(FStmt) != SQLITE_ROW; }
    int64_t AsInteger(int i) const { return FEof ? 0 : sqlite3_column_int64(FStmt, i); }
    double AsFloat(int i) const { return FEof ? 0 : sqlite3_column_double(FStmt, i); }
    std::string AsString(int i) const {
        const auto* text = FEof ? nullptr : sqlite3_column_text(FStmt, i);
        return text ? reinterpret_cast<const char*>(text) : "";
    }

private:
    sqlite3_stmt* FStmt = nullptr;
    bool FEof = true;
};

int64_t scalar(const TSampleDb& db, const std::string& sql) {
    Rows r(db, sql);
    return r.Eof() ? -1 : r.AsInteger(0);
}

fs::path artifacts() {
    const fs::path dir = fs::current_path() / "artifacts" / "charts";
    fs::create_directories(dir);
    return dir;
}

// Weeks as the calendar numbers them (ISO 8601), each the first open, the extremes, the last
// close and the sums.
std::vector<Bar> weekly(const std::vector<Bar>& days) {
    std::vector<Bar> out;
    std::pair<int, int> prev{-1, -1};
    for (const Bar& d : days) {
        const QDate q(int(d.date / 10000), int(d.date / 100 % 100), int(d.date % 100));
        int year = 0;
        const int week = q.weekNumber(&year);
        if (out.empty() || prev != std::pair{year, week}) {
            out.push_back(d);
        } else {
            Bar& w = out.back();
            w.date = d.date;
            w.high = std::max(w.high, d.high);
            w.low = std::min(w.low, d.low);
            w.close = d.close;
            w.volume += d.volume;
            w.amount += d.amount;
        }
        prev = {year, week};
    }
    return out;
}

// Prices before each event brought to the level after it: (P - dividend + issue x price) /
// (1 + bonus + extension + issue), for every later event.
double forward(double price, uint32_t date, const std::vector<Event>& events) {
    for (const Event& e : events)
        if (date < e.date)
            price = (price - e.dividend + e.issue * e.issuePrice) / (1 + e.bonus + e.extension + e.issue);
    return price;
}

class ChartE2E : public e2esample::PluginE2ETest {
protected:
    static void SetUpTestSuite() {
        testApp();
        WriteSample("velmora-e2e-chart-");
        Conn = new TSampleDb(*Db);
        AddStock600000();
        StartServer();
    }
    static void TearDownTestSuite() {
        StopServer();
        delete Conn;
        Conn = nullptr;
    }

    // SH600000 as a copy of the first Shanghai stock of the sample, with two ex-rights events
    // inside its history (unless the sample drew that code itself).
    static void AddStock600000() {
        if (scalar(*Conn, "SELECT count(*) FROM stocks WHERE market = 1 AND code = '600000'") > 0) return;
        const std::string src =
            Rows(*Conn, "SELECT code FROM stocks WHERE market = 1 AND is_index = 0 ORDER BY code LIMIT 1")
                .AsString(0);
        Conn->copyStock(1, src, "600000", "浦发银行", "PFYH");
        Conn->exec("DELETE FROM ex_rights WHERE market = 1 AND code = '600000'");
        const uint32_t d1 = uint32_t(Rows(*Conn,
                                          "SELECT date FROM day_bars WHERE market = 1 AND code = '600000' "
                                          "ORDER BY date LIMIT 1 OFFSET 40")
                                         .AsInteger(0));
        const uint32_t d2 = uint32_t(Rows(*Conn,
                                          "SELECT date FROM day_bars WHERE market = 1 AND code = '600000' "
                                          "ORDER BY date LIMIT 1 OFFSET 90")
                                         .AsInteger(0));
        Conn->exec(
            "INSERT INTO ex_rights(market, code, date, dividend, bonus, extension, issue, issue_price) "
            "VALUES(1, '600000', " +
            std::to_string(d1) + ", 0.25, 0.3, 0, 0, 0), (1, '600000', " + std::to_string(d2) +
            ", 0.1, 0, 0.2, 0.1, 4.5)");
    }

    void SetUp() override {
        DataModuleTest::SetUp();
        UseDemoAccount();
        Global().G_StockCodeList = &List;
        ASSERT_NO_FATAL_FAILURE(OpenModule());
        Plugins->Add(TPluginLib::Create(QStringLiteral("Brindle"), QStringLiteral("TPluginBrindle")));
    }
    void TearDown() override {
        delete fmKLine;
        CloseModule();
        Global().G_StockCodeList = nullptr;
        DataModuleTest::TearDown();
    }

    static std::vector<Bar> DayBars() {
        std::vector<Bar> out;
        for (Rows r(*Conn,
                    "SELECT date, open, high, low, close, volume, amount FROM day_bars WHERE market = 1 AND "
                    "code = '600000' ORDER BY date");
             !r.Eof(); r.Next())
            out.push_back({uint32_t(r.AsInteger(0)), r.AsFloat(1), r.AsFloat(2), r.AsFloat(3), r.AsFloat(4),
                           r.AsFloat(5), r.AsFloat(6)});
        return out;
    }
    static std::vector<Event> Events() {
        std::vector<Event> out;
        for (Rows r(*Conn,
                    "SELECT date, dividend, bonus, extension, issue, issue_price FROM ex_rights WHERE "
                    "market = 1 AND code = '600000' ORDER BY date");
             !r.Eof(); r.Next())
            out.push_back({uint32_t(r.AsInteger(0)), r.AsFloat(1), r.AsFloat(2), r.AsFloat(3), r.AsFloat(4),
                           r.AsFloat(5)});
        return out;
    }

    // The K-line chart's bars against expected ones, prices within a relative 1e-5 of the
    // computation here (float against double).
    static void ExpectBars(const TstkKLineDataSource& ds, const std::vector<Bar>& want,
                           bool pricesOnlyClose = false) {
        ASSERT_EQ(ds.GetDayRecordCount(), int(want.size()));
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            const TstkDayRec b = ds.GetDayRecords(int(i));
            EXPECT_EQ(b.FDate, want[i].date);
            EXPECT_NEAR(float(b.Close), want[i].close, 1e-5 * want[i].close + 1e-4);
            if (pricesOnlyClose) continue;
            EXPECT_NEAR(float(b.Open), want[i].open, 1e-5 * want[i].open + 1e-4);
            EXPECT_NEAR(float(b.High), want[i].high, 1e-5 * want[i].high + 1e-4);
            EXPECT_NEAR(float(b.Low), want[i].low, 1e-5 * want[i].low + 1e-4);
            EXPECT_NEAR(float(b.Volume), want[i].volume, 1e-6 * want[i].volume + 0.5);
        }
    }

    void Grab(const char* name) {
        QCoreApplication::processEvents();
        const QImage shot = fmKLine->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(QString::fromStdString((artifacts() / name).string())));
    }

    TStockCodeList List;
    static TSampleDb* Conn;
};
TSampleDb* ChartE2E::Conn = nullptr;

}  // namespace

TEST_F(ChartE2E, OpensAStockAndShowsItsBarsMinutesWeeksAndAdjustedPrices) {
    ASSERT_NE(Plugins->FindPlugin(QStringLiteral("TPluginBrindle")), nullptr) << "libBrindle.so by name";
    // Through a relay that notes what the terminal sends.
    TPacketTap tap(Server->port());
    ASSERT_TRUE(LogIn(tap.Port()));
    // The after-login requests bring the code table and the ex-rights events.
    TClientFileManater* sh = Global().G_FileManager_SH;
    const std::vector<Event> events = Events();
    ASSERT_TRUE(waitUntil(
        [&] {
            std::vector<TstkCQRec> recs;
            Global().G_CQ->ReadByCode("600000", MARKET_SH, recs);
            TReadLock<TBufferFile_CodeNameEx> lock(*sh->CodeName());
            return sh->CodeName()->IndexOf("600000") >= 0 && recs.size() == events.size();
        },
        10000));

    // Open SH600000: the chart asks through the plug-in and the replies fill the views.
    CreateMDIChild<TfmKLine>(fmKLine, nullptr, nullptr, QString::fromUtf8("K线图"));
    ASSERT_NE(fmKLine, nullptr);
    EXPECT_EQ(ChartHost(), fmKLine);
    fmKLine->resize(1112, 707);
    fmKLine->show();
    fmKLine->ShowStock(sh, "600000");
    const std::vector<Bar> days = DayBars();
    const TstkKLineDataSource& ds = *fmKLine->pPaint->GetDataSource();
    ASSERT_TRUE(waitUntil([&] { return ds.GetDayRecordCount() == int(days.size()); }, 60000))
        << ds.GetDayRecordCount() << " bars of " << days.size();
    ExpectBars(ds, days);
    EXPECT_EQ(ds.Code(), "600000");
    // The quote panel: the stock, its name and its latest price.
    const double close =
        Rows(*Conn, "SELECT close FROM quotes WHERE market = 1 AND code = '600000'").AsFloat(0);
    ASSERT_TRUE(waitUntil([&] { return fmKLine->G_InfoPanel->Figures().FigureText(0).Text != "-"; }));
    EXPECT_EQ(fmKLine->InfoCode(), "600000");
    EXPECT_EQ(fmKLine->G_InfoPanel->Name(), QString::fromUtf8("浦发银行"));
    EXPECT_EQ(fmKLine->InfoName(), "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0");  // GBK
    const int decimals = close < 3 ? 3 : close < 1000 ? 2 : 0;
    EXPECT_EQ(fmKLine->G_InfoPanel->Figures().FigureText(0).Text,
              QString::number(close, 'f', decimals).toStdString());
    Grab("chart-window-day.png");

    // Enter: today's minutes, each minute's close and the day's running volume.
    fmKLine->FormKeyDown(Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(fmKLine->ViewType(), 1);
    const TstkRealtimeDataSource& rt = *fmKLine->pRTPaint->DataSource();
    ASSERT_TRUE(waitUntil([&] { return rt.Code() == "600000" && rt.MaxIndex() == 240; }, 60000));
    {
        Rows r(*Conn,
               "SELECT hour_minute, close, volume FROM minutes WHERE market = 1 AND code = '600000' "
               "ORDER BY hour_minute");
        double volume = 0;
        int n = 0;
        for (; !r.Eof(); r.Next(), ++n) {
            const int slot = HourMinuteToIndex(uint16_t(r.AsInteger(0)));
            ASSERT_GE(slot, 1);
            volume += r.AsFloat(2);
            EXPECT_FLOAT_EQ(rt.GetDatas(slot).Price, float(r.AsFloat(1))) << slot;
            EXPECT_NEAR(rt.GetDatas(slot).Volume, volume, volume * 1e-6) << slot;
        }
        EXPECT_EQ(n, 240);
        EXPECT_FLOAT_EQ(
            rt.PrevClose(),
            float(Rows(*Conn, "SELECT yclose FROM quotes WHERE market = 1 AND code = '600000'").AsFloat(0)));
    }
    QCoreApplication::processEvents();
    Grab("chart-window-intraday.png");

    // Back to the K-line, which asks again: now from the local files the replies wrote.
    const size_t sentBefore = tap.Packets().size();
    fmKLine->FormKeyDown(Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(fmKLine->ViewType(), 0);
    auto lastRequest = [&](uint16_t cmd) -> std::optional<std::vector<uint8_t>> {
        const auto all = tap.Packets();
        for (size_t i = all.size(); i-- > sentBefore;)
            if (all[i].Cmd == cmd) {
                std::vector<uint8_t> d;
                DecodePackage(reinterpret_cast<const uint8_t*>(all[i].Bytes.data()),
                              uint32_t(all[i].Bytes.size()), d);
                return std::vector<uint8_t>(d.begin() + 15, d.end());
            }
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return lastRequest(TCmdID::BuySellPoint).has_value(); }));
    {
        TjmwRequest_DayData day;
        const auto b = *lastRequest(TCmdID::DayData);
        ASSERT_EQ(b.size(), sizeof day);
        std::memcpy(&day, b.data(), sizeof day);
        EXPECT_EQ(day.Code.ToString(), "600000");
        EXPECT_EQ(uint32_t(day.DayCount), uint32_t(days.size()));
        EXPECT_EQ(uint32_t(day.LastDate), days.back().date);
        TjmwRequest_BSPoint bsp;
        const auto p = *lastRequest(TCmdID::BuySellPoint);
        ASSERT_EQ(p.size(), sizeof bsp);
        std::memcpy(&bsp, p.data(), sizeof bsp);
        EXPECT_EQ(
            uint32_t(bsp.Count),
            uint32_t(scalar(*Conn, "SELECT count(*) FROM bs_points WHERE market = 1 AND code = '600000'")));
        EXPECT_GT(uint32_t(bsp.Count), 0u);
        EXPECT_TRUE(lastRequest(TCmdID::IlvoDayData).has_value());
    }

    // Weekly bars (the strip's period button).
    fmKLine->ClickEvent(Qt::LeftButton, Qt::NoModifier, 0, 0, TstkKLineControlBar::C_PeriodButton, false);
    EXPECT_EQ(ds.DataType(), dtWeek);
    EXPECT_EQ(fmKLine->pPaintBar->Button(TstkKLineControlBar::C_PeriodButton).Caption,
              QString::fromUtf8("周线"));
    ExpectBars(ds, weekly(days));

    // Forward adjustment (the strip's ex-rights button): prices before each event at the level
    // after it, daily and weekly.
    fmKLine->ClickEvent(Qt::LeftButton, Qt::NoModifier, 0, 0, TstkKLineControlBar::C_FQButton, false);
    EXPECT_EQ(ds.FQType(), fqtForward);
    EXPECT_EQ(fmKLine->pPaintBar->Button(TstkKLineControlBar::C_FQButton).Caption,
              QString::fromUtf8("向前复权"));
    std::vector<Bar> adjusted = days;
    for (Bar& b : adjusted)
        for (double* p : {&b.open, &b.high, &b.low, &b.close}) *p = forward(*p, b.date, events);
    ExpectBars(ds, weekly(adjusted), true);
    Grab("chart-window-week-forward.png");
    fmKLine->ChoosePeriod(dtDay);
    ExpectBars(ds, adjusted);
    EXPECT_LT(ds.GetDayRecords(0).Close, days[0].close * 0.9) << "the earliest bars are adjusted down";
    EXPECT_FLOAT_EQ(float(ds.GetDayRecords(int(days.size()) - 1).Close), float(days.back().close));
    Grab("chart-window-day-forward.png");
}

// Typing a stock's pinyin initials into the chart window opens the key wizard over it; Enter
// shows the chosen stock in the chart window (no search-bar plug-in is loaded).
TEST_F(ChartE2E, KeyWizardOverTheChartWindowShowsTheChosenStock) {
    ASSERT_TRUE(LogIn());
    ASSERT_TRUE(waitUntil([&] { return List.GetCount_SH() > 2; }, 60000));
    TfmKeyWizzard wizard;
    TKeyWizzardHook hook;
    wizard.InitData();
    SetKeyWizzardStockHandler([](const std::string& ACode, uint8_t AMarket) {
        fmKLine->ShowStock(AMarket == 1 ? Global().G_FileManager_SH : Global().G_FileManager_SZ, ACode);
    });

    CreateMDIChild<TfmKLine>(fmKLine, nullptr, nullptr, QString::fromUtf8("K线图"));
    ASSERT_NE(fmKLine, nullptr);
    wizard.SetMainWindow(fmKLine);
    fmKLine->resize(1112, 707);
    fmKLine->show();
    fmKLine->ShowStock(Global().G_FileManager_SH, "600000");
    const TstkKLineDataSource& ds = *fmKLine->pPaint->GetDataSource();
    ASSERT_TRUE(waitUntil([&] { return ds.GetDayRecordCount() > 0; }, 60000));
    fmKLine->activateWindow();
    fmKLine->setFocus();

    // A Shanghai stock other than the one shown, found by its initials in lower case.
    const TstkCodeNameEx want = List.Records_SH[2];
    const std::string code = want.Code.ToString();
    const QString typed = QString::fromStdString(want.SimpCode.ToString()).toLower();
    for (QChar c : typed) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
        QApplication::sendEvent(fmKLine, &e);
    }
    ASSERT_TRUE(wizard.isVisible());
    EXPECT_EQ(wizard.Edit()->text(), typed);
    EXPECT_EQ(wizard.FocusedMarket(), 1);
    // The initials may be shared: the wanted row is among those listed.
    bool listed = false;
    for (int r = 0; r < wizard.Filter()->rowCount(); ++r)
        if (wizard.Filter()->index(r, 0).data().toString() == QString::fromStdString("SH" + code)) {
            wizard.Grid()->setCurrentIndex(wizard.Filter()->index(r, 0));
            listed = true;
        }
    ASSERT_TRUE(listed) << code;

    // The picture: the wizard in its place at the lower right of the chart window.
    QCoreApplication::processEvents();
    QImage shot = fmKLine->grab().toImage();
    {
        QPainter p(&shot);
        wizard.render(&p, QPoint(shot.width() - wizard.width() - 8, shot.height() - wizard.height() - 8));
    }
    ASSERT_TRUE(shot.save(QString::fromStdString((artifacts() / "key-wizard-over-chart.png").string())));

    QKeyEvent enter(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(wizard.Grid(), &enter);
    EXPECT_FALSE(wizard.isVisible());
    ASSERT_TRUE(waitUntil([&] { return ds.Code() == code && ds.GetDayRecordCount() > 0; }, 60000)) << code;
    EXPECT_EQ(fmKLine->InfoCode(), code);
    SetKeyWizzardStockHandler(nullptr);
}

// From the Shanghai index to SH600000 with the cursor on a bar: the bar-info window follows the
// chart to the new stock's bar, and the index's quote panel shows its change percent with two
// decimals while its prices keep none.
TEST_F(ChartE2E, BarInfoAndQuotePanelFollowTheStockShown) {
    ASSERT_TRUE(LogIn());
    TClientFileManater* sh = Global().G_FileManager_SH;
    ASSERT_TRUE(waitUntil(
        [&] {
            TReadLock<TBufferFile_CodeNameEx> lock(*sh->CodeName());
            return sh->CodeName()->IndexOf("000001") >= 0 && sh->CodeName()->IndexOf("600000") >= 0;
        },
        10000));
    CreateMDIChild<TfmKLine>(fmKLine, nullptr, nullptr, QString::fromUtf8("K线图"));
    ASSERT_NE(fmKLine, nullptr);
    fmKLine->resize(1112, 707);
    fmKLine->show();
    const TstkKLineDataSource& ds = *fmKLine->pPaint->GetDataSource();
    const TstkKLineInfoFormBase* info = fmKLine->pPaint->GetKColInfoForm();
    ASSERT_NE(info, nullptr);

    fmKLine->ShowStock(sh, "000001");
    ASSERT_TRUE(waitUntil([&] { return ds.Code() == "000001" && ds.GetDayRecordCount() > 20; }, 60000));
    ASSERT_TRUE(waitUntil([&] { return fmKLine->G_InfoPanel->Figures().FigureText(0).Text != "-"; }));
    const TstkDetailRec& q = fmKLine->G_InfoPanel->Figures().Data();
    const double percent = (double(q.Close) - double(q.YClose)) * 100 / double(q.YClose);
    EXPECT_EQ(fmKLine->G_InfoPanel->Figures().FigureText(4).Text,
              QString::number(percent, 'f', 2).toStdString() + "%");
    EXPECT_EQ(fmKLine->G_InfoPanel->Figures().FigureText(0).Text.find('.'), std::string::npos);
    // The mouse over a bar some way back from the newest.
    const int col = ds.EndIndex() - 5;
    const QPoint at(fmKLine->pPaint->GetPosXMidByIndex(col) + fmKLine->pPaint->GetClientLeft(), 300);
    fmKLine->FormMouseMove(at);
    ASSERT_EQ(ds.CurrentIndex(), col);
    ASSERT_TRUE(info->isVisible());
    EXPECT_FLOAT_EQ(float(info->InfoData().Close), float(ds.GetDayRecords(col).Close));
    Grab("chart-window-index.png");

    fmKLine->ShowStock(sh, "600000");
    const std::vector<Bar> days = DayBars();
    ASSERT_GT(int(days.size()), col);
    // Until its day bars arrive the chart keeps the index's.
    ASSERT_TRUE(waitUntil(
        [&] {
            return ds.Name() == "浦发银行" && ds.GetDayRecordCount() == int(days.size()) &&
                   fmKLine->G_InfoPanel->Figures().FigureText(0).Text != "-";
        },
        60000));
    QCoreApplication::processEvents();
    ASSERT_EQ(ds.CurrentIndex(), col) << "the cursor stays where the mouse left it";
    ASSERT_TRUE(info->HasData());
    const TstkDayRec bar = ds.GetDayRecords(col);
    EXPECT_NEAR(float(bar.Close), days[size_t(col)].close, 1e-4 * days[size_t(col)].close);
    EXPECT_FLOAT_EQ(float(info->InfoData().Close), float(bar.Close));
    EXPECT_FLOAT_EQ(float(info->InfoData().High), float(bar.High));
    EXPECT_EQ(info->InfoData().Date,
              QDate(int(bar.FDate / 10000), int(bar.FDate / 100 % 100), int(bar.FDate % 100)));
    Grab("chart-window-bar-info.png");
}
