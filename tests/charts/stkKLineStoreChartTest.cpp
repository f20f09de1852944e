// The K-line chart over a real store folder: the day file, the code table, the client quote and
// the ex-rights store written as the reply dispatcher writes them, read by ReloadData through
// the market's file manager. The picture of a 300-bar chart with volume and KDJ is drawn from
// this store and kept as a test artefact.
#include "chartViewTestSupport.h"
#include "gbkText.h"
#include "stkFiles.h"
#include "stkKLineView.h"
#include "stkStockStores.h"
#include "storeTestUtil.h"
#include "testUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>

#include <gtest/gtest.h>

using namespace charttest;

namespace {

class KLineStoreChart : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        base = dir.path().string() + "/";
        files = std::make_unique<TClientFileManater>(1, TClientStorePaths::ForMarket(1, base));
        bars = wanderingBars(300);
        ASSERT_TRUE(files->Day()->Append("600000", 1, bars.data(), -1, int(bars.size())));
        const uint32_t today = 20240301;
        {
            auto* f = files->CodeName();
            TWriteLock<TBufferFile_CodeNameEx> lock(*f);
            f->SetRecordCount(2);
            TstkCodeNameEx a = storetest::codeName("600000");
            a.Name = platform::utf8ToGbk("浦发银行").c_str();  // the store keeps GBK
            f->Buff(0) = a;
            f->Buff(1) = storetest::codeName("600001");
            f->WriteBuffer();
            f->WriteHead(today, 150000, 45000.0, true);
            f->BuildIndex(true);
        }
        {
            auto* d = files->Detail();
            TWriteLock<TBufferFile_ClientDetail> lock(*d);
            d->SetRecordCount(2);
            TstkDetailClientRec q = storetest::quote("600000", 12.5f, today);
            q.High = 12.9f;
            q.Low = 12.1f;
            q.Volume = 500000;
            q.Amount = 6.2e6f;
            d->Buff(0) = q;
            d->Buff(1) = storetest::quote("600001", 5, today);
            d->WriteBuffer();
            d->WriteHead(today, 150000, 45000.0, true);
            d->BuildIndex(true);
        }
    }
    void TearDown() override { files.reset(); }

    std::unique_ptr<TstkKLinePainter> chart(int bands) {
        auto v = std::make_unique<TstkKLinePainter>(nullptr, &palette());
        v->BeginUpdate();
        v->SetKColumnWidth(9);
        v->SetFileManager(files.get(), base + "data/");
        v->SetCode("600000");
        v->SetViewType(0, vtBuySellPoint);
        v->SetViewType(1, vtVol);
        v->SetViewType(2, vtKDJ);
        v->SetViewCount(bands);
        v->SetShowPositionLine(true);
        v->EndUpdate();
        v->SetClientRect({0, 0, 1000, 640});
        return v;
    }

    testutil::TempDir dir;
    std::string base;
    std::unique_ptr<TClientFileManater> files;
    std::vector<TstkDayRec> bars;
};

TEST_F(KLineStoreChart, ReloadReadsDayFileNameAndLiveBar) {
    auto v = chart(3);
    v->ReloadData();
    const TstkKLineDataSource& ds = *v->GetDataSource();
    // 300 stored bars and today's quote as the live bar.
    ASSERT_EQ(ds.GetDayRecordCount(), 301);
    EXPECT_EQ(ds.Name(), "浦发银行");
    EXPECT_EQ(ds.GetDayRecords(300).FDate, 20240301u);
    EXPECT_FLOAT_EQ(float(ds.GetDayRecords(300).Close), 12.5f);
    EXPECT_FLOAT_EQ(float(ds.GetDayRecords(123).Close), float(bars[123].Close));
    EXPECT_EQ(ds.EndIndex(), 300);
    EXPECT_EQ(ds.BeginIndex(), 300 - v->CanShowColumnCount() + 1);
    // A code without a day file leaves the chart as it was.
    v->SetCode("600001");
    v->ReloadData();
    EXPECT_EQ(v->GetDataSource()->GetDayRecordCount(), 301);
}

TEST_F(KLineStoreChart, ForwardAdjustedPricesFromTheExRightsStore) {
    TstkCQManager cq(nullptr, "", base + "data/sh/cq/", base + "data/sz/cq/", "");
    // A cash dividend of 0.5 a share on the day of bar 200.
    ASSERT_TRUE(cq.AppendData("600000", 1, bars[200].FDate, 0.5f, 0, 0, 0, 0));
    files->SetCQManager(&cq);
    auto v = chart(2);
    v->GetDataSource()->SetFQType(fqtForward);
    v->ReloadData();
    const TstkKLineDataSource& ds = *v->GetDataSource();
    EXPECT_NEAR(float(ds.GetDayRecords(199).Close), float(bars[199].Close) - 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(float(ds.GetDayRecords(200).Close), float(bars[200].Close));
    files->SetCQManager(nullptr);
}

TEST_F(KLineStoreChart, PictureOfThreeHundredBarsWithVolumeAndKDJ) {
    auto v = chart(3);
    v->ReloadData();
    // All 301 bars: narrower columns until they fit.
    for (int i = 0; i < 20 && v->GetDataSource()->BeginIndex() > 0; ++i) v->ScaleDec();
    ASSERT_EQ(v->GetDataSource()->BeginIndex(), 0);
    ASSERT_TRUE(v->GetDataSource()->SetCurrentIndex(280));
    v->Repaint();
    v->DrawPositionLine(QPoint(v->GetPosXMidByIndex(280), 120));
    QImage img = v->BackBuffer().copy();
    {
        QPainter p(&img);
        TstkPainterCanvas c(p);
        v->PaintOverlay(c);
    }
    QDir().mkpath(BRINDLE_ARTIFACTS);
    ASSERT_TRUE(img.save(QStringLiteral(BRINDLE_ARTIFACTS "/kline_300_vol_kdj.png")));
    // Texts are drawn in an installed CJK font, not as empty boxes.
    EXPECT_TRUE(QFontMetricsF(palette().GridTitle.Font).inFont(QChar(0x6D66)));  // 浦
    // The live bar rises (12.0 to 12.5): its wick in the rising colour on the buffer.
    const int x = v->GetPosXMidByIndex(300);
    const int y = v->GetPosYValueByIndex(12.3f);
    EXPECT_EQ(QColor(v->BackBuffer().pixel(x, y)), palette().RiseCol.Pen.color());
}

}  // namespace
