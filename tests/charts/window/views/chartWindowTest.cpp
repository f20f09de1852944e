// The chart window's keys, mouse and control strip against a recording chart command, over a
// scratch store filled by the reply dispatcher; the quote panel and the intraday chart drawn
// through the recording canvas and into pictures kept under tests/artifacts/charts/.
//
// The store's headers use the word Qt defines as a keyword macro: they come first.
#include "stkFiles.h"
#include "stkRealtimeFiles.h"
#include "stkStockStores.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "AppHost.h"
#include "Brindle.Commands.h"
#include "CustomMessages.h"
#include "JMW_Protocol_V2_Replies.h"
#include "ReplyDispatcher.h"
#include "qtTestApp.h"
#include "stkCanvas.h"
#include "stkInfoPanel.h"
#include "stkKLineControlBar.h"
#include "stkKLineDataSource.h"
#include "stkKLineInfoForm.h"
#include "stkKLineView.h"
#include "stkRealtimeView.h"
#include "testDir.h"
#include "ufmKLine.h"

namespace fs = std::filesystem;

namespace {

QApplication* app() {
    return &testsupport::app();
}

fs::path artifacts() {
    const fs::path dir = fs::current_path() / "artifacts" / "charts";
    fs::create_directories(dir);
    return dir;
}

class NullSink : public TNullReplySink {
public:
    void Log(std::string_view t) override { ADD_FAILURE() << std::string(t); }
};

TstkDetailRec quote(const std::string& code, float prev, float close) {
    TstkDetailRec r;
    std::memset(&r, 0, sizeof r);
    r.Code = code;
    r.YClose = prev;
    r.Open = prev;
    r.High = std::max(prev, close) + 0.1f;
    r.Low = std::min(prev, close) - 0.1f;
    r.Close = close;
    r.Volume = 12000.0f;
    r.Amount = 12000.0f * 100 * close;
    r.S1 = close + 0.01f, r.S1Vol = 30;
    r.B1 = close - 0.01f, r.B1Vol = 40;
    return r;
}

// A Shanghai store with three stocks, 100 day bars of 600000 and its quote.
class ChartWindow : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        dir = freshTestDir("velmora-chartwin-");
        store = std::make_unique<TClientFileManater>(
            MARKET_SH, TClientStorePaths::ForMarket(MARKET_SH, dir.string() + "/"));
        TReplyDispatcher d({store.get(), nullptr, nullptr, nullptr, nullptr}, sink);
        std::vector<uint8_t> b(1 << 16);
        std::vector<TstkCodeNameEx> codes;
        for (const char* c : {"600000", "600001", "600002"}) {
            TstkCodeNameEx e;
            std::memset(&e, 0, sizeof e);
            e.Code = c;
            e.Name = "\xC6\xD6\xB7\xA2";  // 浦发 in GBK
            codes.push_back(e);
        }
        ASSERT_TRUE(d.Dispatch(b.data(), TjmwPackToClient::CodeName2(b, 1, 20240614, 150000, codes, 3)));
        std::vector<TstkDayRec> days;
        uint32_t date = 20240101;
        for (int i = 0; i < 100; ++i, ++date) {
            if (date % 100 > 28) date = (date / 100 + 1) * 100 + 1;
            const float c = 10.0f + 0.05f * float(i % 20);
            days.push_back(TstkDayRec{date, c, c + 0.2f, c - 0.2f, c + 0.1f, 1000.0f + float(i), 1e6f});
        }
        const TstkDayRec current = days.back();
        ASSERT_TRUE(d.Dispatch(b.data(), TjmwPackToClient::DayData(b, 0, 1, "600000", current, 0, days, 3)));
        const TstkDetailRec q[] = {quote("600000", 10.5f, 10.9f)};
        ASSERT_TRUE(
            d.Dispatch(b.data(), TjmwPackToClient::SingleHQ(b, 1, false, days.back().FDate, 150000, q, 3)));

        window = std::make_unique<TfmKLine>();
        window->resize(1000, 600);
        window->SetChartCommand([this](int cmd, const std::string& code, int market) {
            commands.push_back(std::to_string(cmd) + " " + code + " " + std::to_string(market));
        });
        window->ShowStock(store.get(), "600000");
        commands.clear();
    }
    void TearDown() override {
        window.reset();
        store.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    TstkKLineDataSource& ds() { return *window->pPaint->GetDataSource(); }
    // ACount day bars of ACode around ABase (each bar's close apart from the others') and its
    // quote, as the replies bring them.
    void storeStock(const std::string& ACode, float ABase, int ACount) {
        TReplyDispatcher d({store.get(), nullptr, nullptr, nullptr, nullptr}, sink);
        std::vector<uint8_t> b(1 << 16);
        std::vector<TstkDayRec> days;
        uint32_t date = 20240101;
        for (int i = 0; i < ACount; ++i, ++date) {
            if (date % 100 > 28) date = (date / 100 + 1) * 100 + 1;
            const float c = ABase + 0.07f * float(i % 13);
            days.push_back(TstkDayRec{date, c, c + 0.3f, c - 0.3f, c + 0.02f, 5000.0f + float(i), 3e6f});
        }
        ASSERT_TRUE(d.Dispatch(b.data(), TjmwPackToClient::DayData(b, 0, 1, ACode, days.back(), 0, days, 3)));
        const TstkDetailRec q[] = {quote(ACode, ABase, ABase + 0.1f)};
        ASSERT_TRUE(
            d.Dispatch(b.data(), TjmwPackToClient::SingleHQ(b, 1, false, days.back().FDate, 150000, q, 3)));
    }
    // The bar the bar-info window shows is the chart's bar under the cursor; with the cursor on
    // no bar in view (the title rows show none) it shows nothing.
    void expectInfoShowsTheCursorBar() {
        const TstkKLineInfoFormBase* info = window->pPaint->GetKColInfoForm();
        ASSERT_NE(info, nullptr);
        const int cur = ds().CurrentIndex();
        if (cur < ds().BeginIndex() || cur > ds().EndIndex() || cur >= ds().GetDayRecordCount()) {
            EXPECT_FALSE(info->HasData())
                << "cursor " << cur << " outside " << ds().BeginIndex() << ".." << ds().EndIndex();
            EXPECT_TRUE(info->isHidden());
            return;
        }
        ASSERT_TRUE(info->HasData());
        const TstkDayRec bar = ds().GetDayRecords(cur);
        EXPECT_EQ(info->InfoData().index, cur);
        EXPECT_EQ(info->InfoData().Count, ds().GetDayRecordCount());
        EXPECT_FLOAT_EQ(float(info->InfoData().Close), float(bar.Close));
        EXPECT_FLOAT_EQ(float(info->InfoData().Open), float(bar.Open));
        EXPECT_EQ(info->InfoData().Date,
                  QDate(int(bar.FDate / 10000), int(bar.FDate / 100 % 100), int(bar.FDate % 100)));
    }
    std::vector<std::string> take() {
        auto out = commands;
        commands.clear();
        return out;
    }

    fs::path dir;
    NullSink sink;
    std::unique_ptr<TClientFileManater> store;
    std::unique_ptr<TfmKLine> window;
    std::vector<std::string> commands;
};

using Cmds = std::vector<std::string>;

}  // namespace

TEST_F(ChartWindow, ShowsTheStoredStockAndIsTheChartHost) {
    EXPECT_EQ(ChartHost(), window.get());
    EXPECT_EQ(ds().GetDayRecordCount(), 100);
    EXPECT_EQ(window->InfoCode(), "600000");
    EXPECT_EQ(window->G_InfoPanel->Name(), QString::fromUtf8("浦发"));
    EXPECT_EQ(window->G_InfoPanel->Figures().FigureText(0).Text, "10.90");
    // Showing a stock asks for its bars and big-order days.
    window->ShowStock(store.get(), "600001");
    EXPECT_EQ(take(), (Cmds{"2 600001 1", "3 600001 1"}));
}

TEST_F(ChartWindow, EnterSwitchesChartsAndAsksForTheirData) {
    TstkKLineInfoFormBase* info = window->pPaint->GetKColInfoForm();
    ASSERT_NE(info, nullptr);
    // The bar-info window shows a bar or nothing at all: never an empty box over the axis.
    EXPECT_EQ(info->isHidden(), !info->HasData());
    window->FormKeyDown(Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(window->ViewType(), 1);
    EXPECT_EQ(take(), (Cmds{"4 600000 1"}));
    EXPECT_TRUE(info->isHidden()) << "the bar-info window belongs to the K-line chart";
    window->FormKeyDown(Qt::Key_Enter, Qt::NoModifier);
    EXPECT_EQ(window->ViewType(), 0);
    EXPECT_EQ(take(), (Cmds{"2 600000 1", "3 600000 1"}));
    EXPECT_EQ(info->isHidden(), !info->HasData());
}

// The reply dispatcher switches the chart to another stock through the chart host: the cursor
// stays at the same index, so only the redraw of the title rows tells the bar-info window.
TEST_F(ChartWindow, BarInfoFollowsEveryRedrawOfTheTitleRows) {
    storeStock("600001", 20.0f, 100);
    storeStock("600002", 30.0f, 60);
    IChartHost* host = window.get();
    // The cursor on a bar near the end, as the mouse leaves it.
    ds().SetCurrentIndex(ds().EndIndex() - 3);
    expectInfoShowsTheCursorBar();
    ASSERT_TRUE(window->pPaint->GetKColInfoForm()->HasData());
    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"another stock, as many bars", [&] { host->SetKLineCode("600001"), host->ReloadKLine(); }},
        {"another stock, fewer bars", [&] { host->SetKLineCode("600002"), host->ReloadKLine(); }},
        {"weekly bars", [&] { window->ChoosePeriod(dtWeek); }},
        {"back to the first stock", [&] { host->SetKLineCode("600000"), host->ReloadKLine(); }},
        {"forward adjustment", [&] { window->ChooseFQType(fqtForward); }},
        {"day bars", [&] { window->ChoosePeriod(dtDay); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        expectInfoShowsTheCursorBar();
    }
    // The mouse on a bar brings it back.
    window->show();
    const int col = ds().BeginIndex() + 2;
    window->FormMouseMove(
        QPoint(window->pPaint->GetPosXMidByIndex(col) + window->pPaint->GetClientLeft(), 200));
    EXPECT_EQ(ds().CurrentIndex(), col);
    expectInfoShowsTheCursorBar();
    EXPECT_TRUE(window->pPaint->GetKColInfoForm()->isVisible());
}

// The hidden K-line chart still takes Home, End and the reloads of its stock: none of them may
// bring the bar-info window up over the intraday chart.
TEST_F(ChartWindow, BarInfoStaysHiddenOverTheIntradayChart) {
    window->show();
    ds().SetCurrentIndex(ds().EndIndex() - 3);
    TstkKLineInfoFormBase* info = window->pPaint->GetKColInfoForm();
    ASSERT_TRUE(info->isVisible());
    window->FormKeyDown(Qt::Key_Return, Qt::NoModifier);
    EXPECT_FALSE(info->isVisible());
    window->FormKeyDown(Qt::Key_Home, Qt::NoModifier);
    window->FormKeyDown(Qt::Key_End, Qt::ControlModifier);
    window->ReloadKLine();
    EXPECT_FALSE(info->isVisible());
    window->FormKeyDown(Qt::Key_Return, Qt::NoModifier);
    EXPECT_TRUE(info->isVisible());
    expectInfoShowsTheCursorBar();
}

// The strip's buttons choose the K-line's period and adjustment: over the intraday chart the
// strip's band stays empty and a click there changes nothing.
TEST_F(ChartWindow, IntradayChartShowsNoPeriodStrip) {
    window->resize(1000, 600);
    window->show();
    const TstkRect strip = window->pPaintBar->GetClientRect();
    // Pixels of the strip's band that differ from the window's black.
    auto inked = [&] {
        const QImage shot =
            window->grab(QRect(strip.Left, strip.Top, strip.Width(), strip.Height())).toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (QColor(shot.pixel(x, y)).lightness() > 128) ++n;
        return n;
    };
    EXPECT_GT(inked(), 20) << "the captions of the K-line's strip";
    const TButtonData& period = window->pPaintBar->Button(TstkKLineControlBar::C_PeriodButton);
    const QPoint onPeriod(strip.Left + period.Left + 10, strip.Top + 10);
    window->FormKeyDown(Qt::Key_Return, Qt::NoModifier);
    ASSERT_EQ(window->ViewType(), 1);
    EXPECT_EQ(inked(), 0) << "no period over the intraday chart";
    window->FormMouseUp(Qt::LeftButton, Qt::NoModifier, onPeriod);
    EXPECT_EQ(ds().DataType(), dtDay);
    ASSERT_TRUE(window->grab().toImage().save(
        QString::fromStdString((artifacts() / "chart-window-intraday-strip.png").string())));
    // Back on the K-line chart the strip shows and takes clicks again.
    window->FormKeyDown(Qt::Key_Return, Qt::NoModifier);
    EXPECT_GT(inked(), 20);
    window->FormMouseUp(Qt::LeftButton, Qt::NoModifier, onPeriod);
    EXPECT_EQ(ds().DataType(), dtWeek);
}

TEST_F(ChartWindow, PageKeysStepThroughTheCodeTableAndWrapAround) {
    struct Case {
        std::string from;
        int key;
        Cmds want;
    } cases[] = {
        {"600000", Qt::Key_PageDown, {"2 600001 1", "3 600001 1", "5  1"}},
        {"600002", Qt::Key_PageDown, {"2 600000 1", "3 600000 1", "5  1"}},
        {"600000", Qt::Key_PageUp, {"2 600002 1", "3 600002 1", "5  1"}},
        {"600009", Qt::Key_PageUp, {}},  // not in the table
    };
    for (const auto& c : cases) {
        window->SetKLineCode(c.from);
        window->FormKeyDown(c.key, Qt::ControlModifier);  // any modifier
        EXPECT_EQ(take(), c.want) << c.from;
    }
    // Nothing while the intraday chart is shown.
    window->SetKLineCode("600000");
    window->FormKeyDown(Qt::Key_Return, Qt::NoModifier);
    take();
    const int scale = window->pPaint->GetScale();
    for (int key : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Down})
        window->FormKeyDown(key, Qt::NoModifier);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(window->pPaint->GetScale(), scale);
}

TEST_F(ChartWindow, CtrlArrowsScrollTheKLineByUpToTenBars) {
    // The visible range is as wide as the chart's columns.
    const int n = window->pPaint->CanShowColumnCount();
    ASSERT_GT(n, 10);
    ASSERT_LT(n, 80);
    struct Case {
        int key;
        int end;
        int shift;
    } cases[] = {
        {Qt::Key_Left, 3 + n - 1, -3}, {Qt::Key_Left, n - 1, 0}, {Qt::Key_Left, 30 + n - 1, -10},
        {Qt::Key_Right, 95, 4},        {Qt::Key_Right, 85, 10},  {Qt::Key_Right, 99, 0},
    };
    for (const auto& c : cases) {
        const int begin = c.end - n + 1;
        ds().SetEndIndex(c.end);
        ds().SetBeginIndex(begin);
        ds().SetCurrentIndex(begin + 1);
        window->FormKeyDown(c.key, Qt::ControlModifier);
        EXPECT_EQ(ds().BeginIndex(), begin + c.shift) << c.end;
        EXPECT_EQ(ds().EndIndex(), c.end + c.shift) << c.end;
        EXPECT_EQ(ds().CurrentIndex(), begin + 1 + c.shift) << c.end;
    }
}

TEST_F(ChartWindow, PlainLeftAtTheFirstVisibleBarScrollsByOne) {
    const int n = window->pPaint->CanShowColumnCount();
    ds().SetEndIndex(20 + n - 1);
    ds().SetBeginIndex(20);
    ds().SetCurrentIndex(20);
    window->FormKeyDown(Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(ds().BeginIndex(), 19);
    EXPECT_EQ(ds().EndIndex(), 19 + n - 1);
    EXPECT_EQ(ds().CurrentIndex(), 19);
    ds().SetCurrentIndex(19 + n - 1);
    window->FormKeyDown(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(ds().EndIndex(), 20 + n - 1);
    EXPECT_EQ(ds().CurrentIndex(), 20 + n - 1);
    // Home and End act on the K-line even while the intraday chart is shown.
    window->FormKeyDown(Qt::Key_Return, Qt::NoModifier);
    window->FormKeyDown(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(ds().CurrentIndex(), 99);
    EXPECT_EQ(ds().EndIndex(), 99);
    window->FormKeyDown(Qt::Key_Home, Qt::NoModifier);
    EXPECT_EQ(ds().CurrentIndex(), ds().BeginIndex());
}

TEST_F(ChartWindow, StripButtonsCyclePeriodsAndExRightsModes) {
    const char* periods[] = {"周线", "月线", "季线", "半年线", "年线", "日线"};
    for (int i = 0; i < 6; ++i) {
        window->ClickEvent(Qt::LeftButton, Qt::NoModifier, 0, 0, TstkKLineControlBar::C_PeriodButton, false);
        EXPECT_EQ(window->pPaintBar->Button(0).Caption, QString::fromUtf8(periods[i]));
    }
    EXPECT_EQ(ds().DataType(), dtDay);
    const char* modes[] = {"向前复权", "向后复权", "除权"};
    for (int i = 0; i < 3; ++i) {
        window->ClickEvent(Qt::LeftButton, Qt::NoModifier, 0, 0, TstkKLineControlBar::C_FQButton, false);
        EXPECT_EQ(window->pPaintBar->Button(1).Caption, QString::fromUtf8(modes[i]));
        EXPECT_EQ(int(ds().FQType()), (i + 1) % 3);
    }
    // The lists choose directly; other buttons do nothing.
    window->ChoosePeriod(dtMonth);
    EXPECT_EQ(ds().DataType(), dtMonth);
    EXPECT_LT(ds().GetDayRecordCount(), 10);
    window->ChooseFQType(fqtBackward);
    EXPECT_EQ(ds().FQType(), fqtBackward);
    window->ClickEvent(Qt::LeftButton, Qt::NoModifier, 0, 0, 5, false);
    EXPECT_EQ(ds().DataType(), dtMonth);
    EXPECT_EQ(window->PeriodMenu()->actions().size(), 6);
    EXPECT_EQ(window->FQMenu()->actions().at(1)->text(), QString::fromUtf8("向前复权"));
}

TEST_F(ChartWindow, MouseMovesTheCursorBarOncePerPoint) {
    window->show();
    const int col = ds().BeginIndex() + 3;
    const QPoint p(window->pPaint->GetPosXMidByIndex(col) + window->pPaint->GetClientLeft(), 200);
    window->FormMouseMove(p);
    EXPECT_EQ(ds().CurrentIndex(), col);
    ds().SetCurrentIndex(col + 5);
    window->FormMouseMove(p);  // the same point: nothing
    EXPECT_EQ(ds().CurrentIndex(), col + 5);
    window->FormMouseMove(p + QPoint(0, 1));
    EXPECT_EQ(ds().CurrentIndex(), col);
    // A click switches the position line on.
    EXPECT_FALSE(window->pPaint->GetShowPositionLine());
    window->FormMouseUp(Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_TRUE(window->pPaint->GetShowPositionLine());
}

TEST_F(ChartWindow, LayoutPutsThePanelAtTheRightAndTheChartBelowTheStrip) {
    window->resize(1112, 707);
    window->SetClient();
    const TstkRect panel = window->G_InfoPanel->GetClientRect();
    EXPECT_EQ(panel, (TstkRect{1112 - 200, 0, 1112, 707}));
    EXPECT_EQ(window->pPaint->GetClientRect(), (TstkRect{0, 24, 1112 - 200 + 1, 707}));
    EXPECT_EQ(window->pPaintBar->GetClientRect(), (TstkRect{0, 0, 1112 - 200 + 1, 25}));
    window->FormKeyDown(Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(window->pRTPaint->GetClientRect(), (TstkRect{0, 24, 1112 - 200 + 1, 707}));
}

TEST_F(ChartWindow, IntradayClickSwitchesItsCrossHairOnAtTheMinuteUnderIt) {
    window->show();
    window->FormKeyDown(Qt::Key_Return, Qt::NoModifier);
    std::vector<TstkRealtimeRec> recs;
    for (uint16_t hm : {931, 932, 933, 934, 935})
        recs.push_back({hm, 10.5f, 100.0f * (hm - 930), 1e5f * (hm - 930)});
    window->SetRealtimeRecords("600000", 10.4f, 10.6f, 10.3f, 10.5f, recs.data(), int(recs.size()), 1, false);
    window->ReloadRealtime();
    TstkRealtimePainter& rt = *window->pRTPaint;
    const int x = rt.GetClientLeft() + rt.GetInnerViewLeft() + int(3.5f * rt.Scale().PerWidth());
    const QPoint p(x, rt.GetClientTop() + rt.GetInnerViewTop() + 40);
    EXPECT_FALSE(rt.GetShowPositionLine());
    window->FormMouseMove(p);  // the cross-hair is off: the cursor minute stays
    EXPECT_EQ(rt.DataSource()->CurrentIndex(), 0);
    window->FormMouseUp(Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_TRUE(rt.GetShowPositionLine());
    EXPECT_TRUE(rt.PositionLineShown());
    EXPECT_EQ(rt.DataSource()->CurrentIndex(), 3);
    // Plain arrows step the intraday cursor.
    window->FormKeyDown(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(rt.DataSource()->CurrentIndex(), 4);
    window->FormKeyDown(Qt::Key_Left, Qt::NoModifier);
    window->FormKeyDown(Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(rt.DataSource()->CurrentIndex(), 2);
}

TEST_F(ChartWindow, ActivationTellsTheMainWindowAboutTheTabCloseButton) {
    struct Recorder : QWidget {
        std::vector<intptr_t> Params;
        bool event(QEvent* e) override {
            if (uint32_t(e->type()) == WM_TAB_CLOSE_BUTTON) {
                Params.push_back(static_cast<TMessageEvent*>(e)->WParam);
                return true;
            }
            return QWidget::event(e);
        }
    } main;
    SetAppMainForm(&main);
    QEvent on(QEvent::WindowActivate), off(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(window.get(), &on);
    QCoreApplication::sendEvent(window.get(), &off);
    SetAppMainForm(nullptr);
    EXPECT_EQ(main.Params, (std::vector<intptr_t>{0, 1}));
}

// No text of the quote panel runs into another: the figures of an index (prices without
// decimals, amounts and volumes of nine digits) stand clear of their captions as a stock's do.
TEST_F(ChartWindow, QuotePanelTextsStandApart) {
    struct Case {
        const char* code;
        float prev, close, volume, amount, inner;
        const char* percent;
    } cases[] = {
        {"600000", 10.5f, 10.9f, 12000.0f, 1.3e7f, 5000.0f, "3.81%"},
        {"000001", 3000.0f, 3013.8f, 3.2e8f, 4.1e11f, 1.6e8f, "0.46%"},
        {"000002", 3000.0f, 2999.88f, 9.9e8f, 9.9e11f, 4.9e8f, "0.00%"},
    };
    TReplyDispatcher d({store.get(), nullptr, nullptr, nullptr, nullptr}, sink);
    std::vector<uint8_t> b(1 << 16);
    {
        // The next day's code table, now with two indexes.
        std::vector<TstkCodeNameEx> codes;
        for (const char* c : {"000001", "000002", "600000", "600001", "600002"}) {
            TstkCodeNameEx e;
            std::memset(&e, 0, sizeof e);
            e.Code = c;
            e.Name = c[0] == '0' ? "\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD" : "\xC6\xD6\xB7\xA2";  // 上证指数, 浦发
            codes.push_back(e);
        }
        ASSERT_TRUE(d.Dispatch(b.data(), TjmwPackToClient::CodeName2(b, 1, 20240617, 90000, codes, 3)));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TstkDetailRec q = quote(c.code, c.prev, c.close);
        q.Volume = c.volume;
        q.Amount = c.amount;
        q.InnerMarket = c.inner;
        q.OuterMarket = c.volume - c.inner;
        const TstkDetailRec qs[] = {q};
        ASSERT_TRUE(d.Dispatch(b.data(), TjmwPackToClient::SingleHQ(b, 1, false, 20240617, 150000, qs, 3)));
        TstkInfoPanel& panel = *window->G_InfoPanel;
        panel.SetCode(c.code);
        panel.ReloadData();
        panel.ReloadData();  // a current volume too
        EXPECT_EQ(panel.Figures().FigureText(4).Text, c.percent);
        TstkRecordingCanvas rec(*panel.GetPaintTools());
        panel.PaintOn(rec);
        // The order book and the figures, below the row of the code and name.
        std::vector<TstkCanvasOp> texts;
        for (const TstkCanvasOp& t : rec.Texts())
            if (t.TextBox.top() >= 24) texts.push_back(t);
        ASSERT_NE(rec.FindText(QString::fromUtf8("总额")), nullptr);
        ASSERT_GT(texts.size(), 36u);
        for (size_t i = 0; i < texts.size(); ++i) {
            const QRectF a = texts[i].TextBox;
            EXPECT_GE(a.left(), 0) << texts[i].Text.toStdString();
            EXPECT_LE(a.right(), panel.PanelWidth()) << texts[i].Text.toStdString();
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(a.intersects(texts[j].TextBox))
                    << texts[i].Text.toStdString() << " and " << texts[j].Text.toStdString();
        }
        if (std::string(c.code) == "000001") {
            window->resize(1000, 600);
            window->show();
            window->ShowStock(store.get(), c.code);
            QCoreApplication::processEvents();
            ASSERT_TRUE(window->grab().toImage().save(
                QString::fromStdString((artifacts() / "chart-window-index-panel.png").string())));
            // The panel twice as large, to see its digits.
            const QImage& panelShot = window->G_InfoPanel->BackBuffer();
            ASSERT_TRUE(panelShot.scaled(panelShot.size() * 2)
                            .save(QString::fromStdString((artifacts() / "index-panel-x2.png").string())));
        }
    }
}

TEST(ChartViews, PanelAndIntradayChartDrawTheirNumbers) {
    app();
    TstkPaintTools pts;
    // Quote panel over a scratch store is covered above; here its drawing from figures alone.
    TstkInfoPanel panel(nullptr, &pts);
    panel.SetClientRect({0, 0, 200, 600});
    panel.SetCode("600000");
    TstkRecordingCanvas rec(pts);
    panel.PaintOn(rec);
    for (const char* t : {"600000", "最新", "外盘"})
        EXPECT_NE(rec.FindText(QString::fromUtf8(t)), nullptr) << t;
    EXPECT_NE(rec.FindText(QStringLiteral("-")), nullptr);

    TstkRealtimePainter rt(nullptr, &pts);
    std::vector<TstkRealtimeRec> recs;
    double volume = 0;
    for (int i = 1; i <= 240; ++i) {
        const std::string t = IndexToHourMinute(uint16_t(i));
        const uint16_t hm = uint16_t(std::stoi(t.substr(0, 2)) * 100 + std::stoi(t.substr(3, 2)));
        volume += 1000 + 37 * (i % 11);
        const float price =
            i % 17 == 0 ? 0.0f : 10.0f + 0.02f * float(i % 30);  // some minutes without trades
        recs.push_back({hm, price, float(volume), float(volume * 100 * 10.2)});
    }
    rt.SetClientRect({0, 0, 900, 560});
    rt.DataSource()->SetRecords("600000", 10.0f, 10.6f, 9.9f, 10.1f, recs.data(), int(recs.size()), 1, false);
    rt.ReloadData();
    TstkRecordingCanvas c(pts);
    rt.PaintOn(c);
    for (const char* t : {"09:30", "11:30", "15:00", "0.00%"})
        EXPECT_NE(c.FindText(QString::fromUtf8(t)), nullptr) << t;
    // One price line through every minute, the carried ones included.
    bool priceLine = false;
    for (const auto& op : c.OfKind(TstkCanvasOp::kPolyline))
        if (op.Style == QStringLiteral("AvgLine5")) priceLine = op.Points.size() == 241;
    EXPECT_TRUE(priceLine);
    ASSERT_TRUE(rt.BackBuffer().save(QString::fromStdString((artifacts() / "intraday-view.png").string())));
}
