// The view frame: work and inner areas with the axis strips, setters that re-lay only on a
// change, update brackets, the band painter's scale and its title helpers; the painter canvas's
// fonts.
#include "chartViewTestSupport.h"
#include "stkCanvas.h"
#include "stkViewBase.h"

#include <gtest/gtest.h>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

using namespace charttest;

namespace {

class TTestView : public TstkViewBase {
public:
    using TstkViewBase::TstkViewBase;
    int Resizes = 0;
    void Resize() override {
        ++Resizes;
        FInnerBottom = GetWorkViewBottom() - FBottomAxisHeight;
    }
};

TEST(ViewBase, WorkAndInnerAreas) {
    struct Case {
        const char* name;
        bool left, right;
        int marginLeft, marginTop;
        TstkRect work, inner;
    } cases[] = {
        {"left axis (default)", true, false, 0, 0, {0, 0, 800, 500}, {65, 16, 800, 480}},
        {"no axes", false, false, 0, 0, {0, 0, 800, 500}, {0, 16, 800, 480}},
        {"both axes", true, true, 0, 0, {0, 0, 800, 500}, {65, 16, 735, 480}},
        {"margins", true, false, 10, 5, {10, 5, 800, 500}, {75, 21, 800, 480}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TTestView v(nullptr, &palette());
        v.SetClientRect({100, 50, 900, 550});
        v.SetLeftAxisVisible(k.left);
        v.SetRightAxisVisible(k.right);
        v.SetMarginsLeft(k.marginLeft);
        v.SetMarginsTop(k.marginTop);
        EXPECT_EQ(v.GetWorkViewRect(), k.work);
        EXPECT_EQ(v.GetInnerViewRect(), k.inner);
        EXPECT_EQ(v.GetInnerViewWidth(), k.inner.Right - k.inner.Left - 1);
        const TstkRect toClient = v.GetInnerViewRectToClient();
        EXPECT_EQ(toClient.Left, k.inner.Left + 100);
        EXPECT_EQ(toClient.Top, k.inner.Top + 50);
        EXPECT_EQ(v.BackBuffer().size(), QSize(800, 500));
    }
}

TEST(ViewBase, SettersRelayOnlyOnAChange) {
    TTestView v(nullptr, &palette());
    v.SetClientRect({0, 0, 400, 300});
    const int resizes = v.Resizes, paints = v.PaintCount();
    v.SetLeftAxisWidth(65);  // the current width
    v.SetLeftAxisVisible(true);
    v.SetMarginsLeft(0);
    EXPECT_EQ(v.Resizes, resizes);
    EXPECT_EQ(v.PaintCount(), paints);
    v.SetLeftAxisWidth(80);
    EXPECT_EQ(v.Resizes, resizes + 1);
    EXPECT_EQ(v.PaintCount(), paints + 1);
    EXPECT_EQ(v.GetInnerViewLeft(), 80);
    // These only store.
    v.SetRightAxisWidth(70);
    v.SetHeaderHeight(20);
    EXPECT_EQ(v.Resizes, resizes + 1);
    EXPECT_EQ(v.GetInnerViewTop(), 20);
}

TEST(ViewBase, UpdateBracketsPaintOnce) {
    TTestView v(nullptr, &palette());
    v.SetClientRect({0, 0, 400, 300});
    const int paints = v.PaintCount();
    v.BeginUpdate();
    v.Repaint();
    v.SetLeftAxisWidth(90);
    v.Repaint();
    EXPECT_EQ(v.PaintCount(), paints);
    v.EndUpdate();
    EXPECT_EQ(v.PaintCount(), paints + 1);
}

TEST(ViewBase, DefaultPaintFillsAndFrames) {
    TTestView v(nullptr, &palette());
    v.SetClientRect({0, 0, 40, 30});
    const QImage& img = v.BackBuffer();
    EXPECT_EQ(QColor(img.pixel(10, 10)), QColor::fromRgba(0xFFFF5454));
    EXPECT_EQ(QColor(img.pixel(2, 10)), QColor(Qt::black));  // the rectangle at (2, 2)
}

// Draws only a small square: whatever else the buffer shows is what the buffer was cleared to.
class TSquareView : public TstkViewBase {
public:
    using TstkViewBase::TstkViewBase;
    int Drawings = 0;
    void PaintOn(IstkCanvas& C) override {
        ++Drawings;
        C.FillRectColor(QRectF(4, 4, 6, 6), Qt::red);
    }
};

// A window that shows its view the way the chart windows do.
class TViewCanvas : public QWidget {
public:
    TstkViewBase* View = nullptr;
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        if (View) View->PaintWindow(p, e->rect());
    }
};

// A window laid out several times before it shows draws its view once, at the size it shows
// at, and the picture is the one drawn at once where nothing is hidden.
TEST(ViewBase, AHiddenWindowDrawsItsViewWhenItShows) {
    testApp();
    TViewCanvas canvas;
    canvas.resize(300, 200);
    TSquareView v(&canvas, &palette());
    canvas.View = &v;
    for (const TstkRect& r : {TstkRect{0, 0, 913, 683}, TstkRect{0, 0, 120, 90}, TstkRect{0, 0, 200, 150}}) {
        v.SetClientRect(r);
        v.Repaint();
    }
    EXPECT_EQ(v.Drawings, 0);

    TSquareView eager(nullptr, &palette());
    eager.SetClientRect({0, 0, 200, 150});
    ASSERT_EQ(eager.Drawings, 1);

    canvas.show();
    ASSERT_TRUE(canvas.isVisible());
    (void)canvas.grab();  // the window's paint event
    EXPECT_EQ(v.Drawings, 1);
    EXPECT_EQ(v.BackBuffer(), eager.BackBuffer());
    EXPECT_EQ(v.PaintCount(), 1);

    // On screen each change is drawn as it comes.
    v.SetClientRect({0, 0, 180, 150});
    EXPECT_EQ(v.Drawings, 2);
    v.Repaint();
    EXPECT_EQ(v.Drawings, 3);
}

// What a test or a picture reads of a hidden window's view is drawn up to date first.
TEST(ViewBase, AHiddenViewIsDrawnWhenItsPictureIsRead) {
    testApp();
    QWidget canvas;
    TSquareView v(&canvas, &palette());
    v.SetClientRect({0, 0, 64, 32});
    v.Repaint();
    EXPECT_EQ(v.Drawings, 0);
    const QImage& img = v.BackBuffer();
    EXPECT_EQ(v.Drawings, 1);
    EXPECT_EQ(img.pixel(40, 20), 0xFF000000u);  // opaque black: cleared before the drawing
    EXPECT_EQ(QColor(img.pixel(5, 5)), QColor(Qt::red));
    EXPECT_EQ(v.PaintCount(), 1);  // nothing more to draw
    EXPECT_EQ(v.Drawings, 1);
}

TEST(ViewPainter, HeightPerUnitAndHelpers) {
    TstkViewProperty prop;
    prop.Height = 121;
    TstkViewPainter p(&prop);
    p.SetMaxValue(50);
    p.SetMinValue(50);
    EXPECT_FLOAT_EQ(p.HeightPerUnit(), 1.0f);  // an empty range
    p.SetMinValue(0);
    EXPECT_FLOAT_EQ(p.HeightPerUnit(), 2.0f);  // (121 - 16 - 5) / 50
    prop.Datas = &p;
    EXPECT_FLOAT_EQ(prop.HeightPerUnit(), 2.0f);
    prop.Datas = nullptr;
    EXPECT_FLOAT_EQ(prop.HeightPerUnit(), 1.0f);
    EXPECT_EQ(p.GetLeftAxisCaption(3.14159), "3.14");
    // Only from the first index on do values widen a range.
    EXPECT_FLOAT_EQ(TstkViewPainter::CalcBigger(9.0f, 5.0f, 3, 4), 5.0f);
    EXPECT_FLOAT_EQ(TstkViewPainter::CalcBigger(9.0f, 5.0f, 4, 4), 9.0f);
    EXPECT_EQ(TstkViewPainter::CalcSmaller(1, 5, 4, 4), 1);
    EXPECT_EQ(TstkViewPainter::CalcSmaller(7, 5, 4, 4), 5);
}

TEST(ViewPainter, TitleTextAndArrows) {
    TstkPaintTools& pts = palette();
    TstkRecordingCanvas c(pts);
    const float w = TstkViewPainter::DrawTitleText(QStringLiteral("MA5: 1.000"), 10, 3, c, pts.AvgLine5,
                                                   pts.sfLeftTop, 4);
    ASSERT_EQ(c.Ops().size(), 1u);
    EXPECT_EQ(c.Ops()[0].P1, QPointF(14, 3));
    EXPECT_FLOAT_EQ(w, float(c.MeasureText(QStringLiteral("MA5: 1.000"), pts.AvgLine5.Font).width()) + 4);
    struct Case {
        double v, prev;
        const char* arrow;
        const char* style;
    } cases[] = {{2, 1, "↑", "RiseCol"}, {1, 1, "↑", "RiseCol"}, {1, 2, "↓", "FallCol"}};
    for (const Case& k : cases) {
        c.Clear();
        TstkViewPainter::DrawTitleArrow(k.v, k.prev, 50, 3, c, pts);
        ASSERT_EQ(c.Ops().size(), 1u);
        EXPECT_EQ(c.Ops()[0].Text, QString::fromUtf8(k.arrow));
        EXPECT_EQ(c.Ops()[0].Style, k.style);
        EXPECT_EQ(c.Ops()[0].P1, QPointF(44, 3));
    }
}

}  // namespace

// A font made for one text may stand at the address of the one before: each text is drawn in
// the font it was given, not in the last one the painter held.
TEST(PainterCanvas, EachTextTakesTheFontItIsGiven) {
    QImage img(200, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    // Columns of the image with ink in rows [ATop, ATop + 30).
    auto inkWidth = [&](int ATop) {
        int left = img.width(), right = -1;
        for (int y = ATop; y < ATop + 30; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (QColor(img.pixel(x, y)).lightness() > 100)
                    left = std::min(left, x), right = std::max(right, x);
        return right - left;
    };
    {
        QPainter p(&img);
        TstkPainterCanvas c(p);
        for (int points : {14, 7}) {
            QFont f(QString::fromUtf8(C_PaintFontName));
            f.setPointSize(points);
            c.DrawTextInRect(QStringLiteral("8888"), QRectF(0, points == 14 ? 0 : 30, 200, 30), f, Qt::white,
                             palette().sfLeftTop);
        }
    }
    const int large = inkWidth(0), small = inkWidth(30);
    EXPECT_GT(large, 0);
    EXPECT_GT(small, 0);
    EXPECT_LT(small * 3, large * 2) << large << " " << small;
}
