// The control strip: captions that say what the buttons do from the first paint on, the click
// test with its strict bounds and drop-down part, check buttons.
#include "chartViewTestSupport.h"
#include "stkKLineControlBar.h"
#include "stkKLineView.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace charttest;

namespace {

struct TClick {
    // Stays -1, with Count at 0, as long as the handler has not been called.
    int Index = -1;
    bool Popup = false;
    int Count = 0;
};

// Makes a strip 600 pixels wide and 25 high whose clicks are written into AClick. The handler
// keeps a reference, so AClick must be declared before the strip and outlive it.
std::unique_ptr<TstkKLineControlBar> strip(TClick& AClick, int left = 100, int top = 20) {
    auto bar = std::make_unique<TstkKLineControlBar>(nullptr, &palette());
    bar->SetClientRect({left, top, left + 600, top + 25});
    bar->SetOnClick([&AClick](TstkKLineControlBar*, Qt::MouseButton, Qt::KeyboardModifiers, int, int,
                              int AIndex, bool APopup) {
        AClick.Index = AIndex;
        AClick.Popup = APopup;
        ++AClick.Count;
    });
    return bar;
}

TEST(ControlStrip, PeriodAndExRightsButtons) {
    TClick click;
    auto bar = strip(click);
    ASSERT_EQ(bar->ButtonCount(), 2);
    EXPECT_EQ(bar->Button(0).Caption, "日线");
    EXPECT_EQ(bar->Button(1).Caption, "除权");
    EXPECT_EQ(bar->Button(0).ButtonType, tbsDropDown);
    EXPECT_EQ(bar->Button(1).ButtonType, tbsDropDown);
    // The captions follow the attached chart's period and mode.
    TstkKLinePainter chart(nullptr, &palette());
    bar->SetKLineView(&chart);
    // Period and mode change after the chart was attached, so the strip has to take up later
    // changes and not only the state it found when attached.
    chart.GetDataSource()->SetDataType(dtWeek);
    chart.GetDataSource()->SetFQType(fqtForward);
    TstkRecordingCanvas c(palette());
    bar->PaintOn(c);
    EXPECT_TRUE(c.FindText(QStringLiteral("周线")));
    EXPECT_TRUE(c.FindText(QStringLiteral("向前复权")));
    EXPECT_FALSE(c.FindText(QStringLiteral("黄金坑")));
    EXPECT_EQ(c.FindText(QStringLiteral("周线"))->FontFamily, QString::fromUtf8(C_PaintFontName));
    // The strip as drawn, kept to be looked at.
    bar->Repaint();
    QDir().mkpath(BRINDLE_ARTIFACTS);
    EXPECT_TRUE(bar->BackBuffer().save(QStringLiteral(BRINDLE_ARTIFACTS "/control_strip.png")));
}

TEST(ControlStrip, ClickBoundsAndDropDownPart) {
    TClick click;
    auto bar = strip(click, 100, 20);
    // Buttons are laid out before the first paint too, so an early click is not lost.
    struct Case {
        const char* name;
        int x, y;
        int index;
        bool popup;
    } cases[] = {
        {"inside the period button", 100 + 30, 30, 0, false},
        {"the period button's drop-down part", 100 + 65, 30, 0, true},
        {"first pixel of the drop-down part", 100 + 60, 30, 0, true},
        {"last pixel left of it", 100 + 59, 30, 0, false},
        {"the ex-rights button", 100 + 100, 30, 1, false},
        {"its drop-down part", 100 + 135, 30, 1, true},
        {"on the left edge: strict bounds", 100, 30, -1, false},
        {"on the boundary of both", 100 + 70, 30, -1, false},
        {"on the upper edge", 100 + 30, 20, -1, false},
        {"on the lower edge", 100 + 30, 45, -1, false},
        {"right of the buttons", 100 + 300, 30, -1, false},
    };
    // The strip starts at x = 100 and a button is 70 wide: the first spans 100 to 170 with its
    // drop-down part from 160 on. An edge belongs to no button, so 170, shared by both, hits
    // neither; likewise y has to lie strictly between 20 and 45.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Clears the result of the case before, so that a miss cannot pass or fail on old values.
        click = TClick{};
        const int hit = bar->DoClick(Qt::LeftButton, Qt::NoModifier, k.x, k.y);
        EXPECT_EQ(hit, k.index);
        EXPECT_EQ(click.Index, k.index);
        // A hit calls the handler once, a miss not at all; the return value alone would not show
        // this.
        EXPECT_EQ(click.Count, k.index >= 0 ? 1 : 0);
        EXPECT_EQ(click.Popup, k.popup);
    }
}

TEST(ControlStrip, CheckButtonTogglesAndShowsItsState) {
    TClick click;
    auto bar = strip(click, 0, 0);
    const int i = bar->AddButton(TButtonData::Create(QStringLiteral("标记"), tbsCheck, 0));
    TstkRecordingCanvas c(palette());
    bar->PaintOn(c);
    // A reference to the strip's own button, so the checks below see its state after each click.
    const TButtonData& b = bar->Button(i);
    // The two standard buttons of 70 pixels come first.
    EXPECT_EQ(b.Left, 140);
    // A measured width: the caption, 4 pixels, and 10 for a button without drop-down part.
    EXPECT_FLOAT_EQ(b.RealWidth, float(c.MeasureText(QStringLiteral("标记"), bar->Font()).width()) + 14);
    const QColor checkedBack = palette().GridSpLine.Brush.color();
    // Paints onto a new canvas at each call, so fills from an earlier state cannot be found again.
    // The checked background starts one pixel inside the button's left edge.
    auto hasCheckedBack = [&] {
        TstkRecordingCanvas r(palette());
        bar->PaintOn(r);
        for (const auto& op : r.OfKind(TstkCanvasOp::kFillRect))
            if (op.Color == checkedBack && op.Rect.left() == b.Left + 1) return true;
        return false;
    };
    EXPECT_FALSE(hasCheckedBack());
    // Read after the check above and compared before the next one, so that the difference is the
    // click's own repaint.
    const int paints = bar->PaintCount();
    bar->DoClick(Qt::LeftButton, Qt::NoModifier, b.Left + 5, 10);
    EXPECT_TRUE(b.Checked);
    EXPECT_EQ(bar->PaintCount(), paints + 1);
    EXPECT_TRUE(hasCheckedBack());
    // The same click again switches the button back, and the background must go with it.
    bar->DoClick(Qt::LeftButton, Qt::NoModifier, b.Left + 5, 10);
    EXPECT_FALSE(b.Checked);
    EXPECT_FALSE(hasCheckedBack());
}

}  // namespace
