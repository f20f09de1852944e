/*
 * Draws a bar chart of inflows and outflows into an image and highlights the name under the
 * cursor. Paint does the whole drawing: it derives the scale from the data, fills FPicture and
 * records a name box for each bar it draws, so it has to run again when data or sizes change.
 * DrawTo copies the picture and lays the highlight over it, which leaves the picture itself
 * untouched. SetCursorPos uses the recorded boxes to find the bar and has only the affected boxes
 * repainted.
 */
#include "IlvoViewGraphics.h"

#include "QolmUtils.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kGold = 0xFFFFD700;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kDarkRed = 0xFF8B0000;
constexpr QRgb kGreenYellow = 0xFFADFF2F;
constexpr QRgb kGreen = 0xFF008000;
constexpr QRgb kYellowGreen = 0xFF9ACD32;

QFont LabelFont() {
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    return f;
}

QFont TitleFont() {
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(24);
    f.setBold(true);
    return f;
}

// Only the y values matter, as the gradient runs straight down. Above AY1 and below AY2 the end
// colours simply continue.
QLinearGradient Vertical(int AY1, QRgb AC1, int AY2, QRgb AC2) {
    QLinearGradient g(QPointF(0, AY1), QPointF(0, AY2));
    g.setColorAt(0, QColor::fromRgba(AC1));
    g.setColorAt(1, QColor::fromRgba(AC2));
    return g;
}

// A thick line with an arrow head at its end.
void DrawArrow(QPainter& APainter, QPoint AFrom, QPoint ATo, QRgb AColour) {
    const QColor c = QColor::fromRgba(AColour);
    APainter.setPen(QPen(c, 5, Qt::SolidLine, Qt::FlatCap));
    // The line stops short of the end so that its thick stroke does not show beyond the tip. The
    // head has fixed offsets and points right, so ATo must lie to the right of AFrom.
    APainter.drawLine(AFrom, ATo - QPoint(4, 0));
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(c);
    const QPoint head[] = {ATo + QPoint(4, 0), ATo + QPoint(-5, -6), ATo + QPoint(-5, 6)};
    APainter.drawPolygon(head, 3);
    // The painter is shared with the rest of the drawing; a brush left set would fill later
    // shapes.
    APainter.setBrush(Qt::NoBrush);
}

}  // namespace

// The form may be null: each use tests it, and the picture is then made without asking for a
// repaint.
TIlvoViewDataPainter::TIlvoViewDataPainter(QWidget* AForm) : FForm(AForm) {}

TIlvoViewDataPainter::~TIlvoViewDataPainter() = default;

double TIlvoViewDataPainter::Scale() const {
    return FScale;
}

int TIlvoViewDataPainter::GridLineCount() const {
    const int ph = GetPaintHeight();
    return ph > 0 ? ph / C_GridStep : 0;
}

QString TIlvoViewDataPainter::GridLabel(int AIndex) const {
    return FormatFloatPattern(AIndex * FScale * C_GridStep * FLeftAxisScaleNum, FLeftAxisFormat);
}

void TIlvoViewDataPainter::Paint() {
    const int W = ClientRect.width(), H = ClientRect.height();
    BottomTitles.clear();
    // With no area the picture becomes null, which DrawTo skips, and the boxes are already
    // cleared, so no bar can be hit.
    if (W <= 0 || H <= 0) {
        FPicture = QImage();
        if (FForm) FForm->update(ClientRect);
        return;
    }
    FPicture = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&FPicture);
    p.setRenderHint(QPainter::TextAntialiasing);

    const int N = static_cast<int>(FDataSource.size());
    double maxAbs = 0;
    int longest = -1;
    std::vector<double> net(static_cast<size_t>(N), 0.0);
    for (int i = 0; i < N; ++i) {
        net[size_t(i)] = IlvoFlow(FDataSource[size_t(i)].GetJZ());
        maxAbs = std::max(maxAbs, std::fabs(net[size_t(i)]));
        // Longest means the most characters, not the widest text; among equals the first one
        // stays.
        if (longest < 0 || FDataSource[size_t(i)].Name.size() > FDataSource[size_t(longest)].Name.size())
            longest = i;
    }

    const QFont label = LabelFont();
    const QFontMetrics lm(label);
    // A width of 0 means automatic, but nothing is measured here: FLeftAxisWidth_Auto then keeps
    // the value it had.
    if (FLeftAxisWidth != 0) FLeftAxisWidth_Auto = FLeftAxisWidth;
    if (FBottomAxisHeight != 0)
        FBottomAxisHeight_Auto = FBottomAxisHeight;
    else
        FBottomAxisHeight_Auto = longest < 0 ? 0
                                             : lm.boundingRect(QRect(0, 0, C_BarWidth, 10000),
                                                               Qt::AlignHCenter | Qt::TextWrapAnywhere,
                                                               FDataSource[size_t(longest)].Name)
                                                   .height();

    const int left = GetLeftAxis(), right = GetRightAxis(), top = GetTopAxis(), bottom = GetBottomAxis();
    const int ph = GetPaintHeight();

    p.fillRect(0, 0, W, H, QColor::fromRgba(kBlack));
    p.fillRect(QRect(FLeftAxisWidth_Auto, top, W - FLeftAxisWidth_Auto - FRightAxisWidth,
                     H - FTopAxisHeight - FBottomAxisHeight_Auto),
               Vertical(top - 1, kBlack, H + top, kGold));

    const int n = IlvoColumnCount(W, FLeftAxisWidth_Auto, FRightAxisWidth, FColumnSpace, N);
    // Value per pixel, with a tenth added as headroom: a maximum of 1000 over 220 pixels gives 5,
    // so it reaches 200 pixels. It has to be set before the grid is drawn, because GridLabel reads
    // it.
    FScale = ph > 0 ? maxAbs * 1.1 / ph : 0;

    // Value grid and scale.
    p.setFont(label);
    QPen dotted(Qt::white, 1, Qt::DotLine);
    const int k = GridLineCount();
    for (int i = 0; i < k; ++i) {
        const int y = bottom - C_GridStep * i;
        p.setPen(dotted);
        p.drawLine(left, y, right, y);
        p.setPen(Qt::white);
        // The oversized box ends at the axis and is centred on the line, so a label of any usual
        // length is right-aligned there without being cut.
        p.drawText(QRect(left - 1000, y - 500, 1000, 1000), Qt::AlignRight | Qt::AlignVCenter, GridLabel(i));
    }
    p.setPen(Qt::white);
    const QPoint unitAt(left, bottom - C_GridStep * k + 5);
    p.drawText(QRect(unitAt.x() - 1000, unitAt.y() - 1000, 1000, 1000), Qt::AlignRight | Qt::AlignBottom,
               FLeftAxisUnitTitle);

    // Bars.
    const TIlvoBarSelection sel = SelectIlvoBars(net, n);
    const QPen outline(Qt::black, 1);
    int x = left + 2;
    // Draws one data row at x and then moves x on, so bars stand side by side in the order of the
    // calls, whatever their row numbers.
    auto bar = [&](int i, const QImage& APicture, QRgb ATopColour, QRgb ABottomColour) {
        const int h = IlvoBarHeight(net[size_t(i)], maxAbs, ph);
        QBrush brush;
        if (!APicture.isNull()) {
            brush = QBrush(APicture);
            // A picture brush is laid out from the painter's origin; shifting it by x makes every
            // bar start at the picture's left edge.
            brush.setTransform(QTransform::fromTranslate(x, 0));
        } else {
            brush = QBrush(Vertical(bottom - h - 1, ATopColour, bottom, ABottomColour));
        }
        p.fillRect(QRect(x, bottom - h, C_BarWidth, h), brush);
        p.setPen(outline);
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than the given size, so the size is reduced to
        // stay on the filled bar.
        p.drawRect(QRect(x, bottom - h, C_BarWidth - 1, h - 1));
        p.setPen(Qt::white);
        p.drawText(QRect(x, bottom + 4, C_BarWidth, FBottomAxisHeight),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, FDataSource[size_t(i)].Name);
        BottomTitles.push_back(
            {QRect(QPoint(x, bottom + 4), QPoint(x + C_BarWidth - 1, bottom + FBottomAxisHeight - 4 - 1)),
             i});
        x += C_BarWidth + FColumnSpace;
    };
    if (ph > 0) {
        // Inflows are taken from the front of the data and outflows from FirstOut to its end; rows
        // between them are left out without a gap. With 10 rows, LastIn 2 and FirstOut 7, boxes 0
        // to 5 belong to rows 0, 1, 2, 7, 8 and 9, which is why each box stores its row.
        for (int i = 0; i <= sel.LastIn; ++i) bar(i, intfRiseBitmap, kRed, kDarkRed);
        if (sel.FirstOut >= 0)
            for (int i = sel.FirstOut; i < N; ++i) bar(i, intfFallBitmap, kGreenYellow, kGreen);
    }

    // Legend.
    DrawArrow(p, QPoint(right + 5, top - 15), QPoint(right + 25, top - 15), kYellowGreen);
    DrawArrow(p, QPoint(left + 5, top - 15), QPoint(left + 25, top - 15), kRed);
    p.setPen(Qt::white);
    p.drawText(QRect(right - 1000, top - 20, 1000, 100), Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("流出"));
    p.drawText(QRect(left - 1000, top - 20, 1000, 100), Qt::AlignRight | Qt::AlignTop,
               QStringLiteral("流进"));

    // Axes.
    p.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(left, bottom, left, top - 5);
    p.drawLine(right, bottom, right, top - 5);
    p.drawLine(left, bottom, right, bottom);

    // Title.
    if (!FMainTitle.isEmpty()) {
        const QFont tf = TitleFont();
        const QFontMetrics tm(tf);
        // The title is filled as a path so that it can take a gradient. Antialiasing is switched
        // on only now, after the bars and axes were drawn without it.
        QPainterPath path;
        const int tx = (W - tm.horizontalAdvance(FMainTitle)) / 2;
        path.addText(tx, 2 + tm.ascent(), tf, FMainTitle);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, Vertical(2, kGold, FTopAxisHeight, kBlack));
    }
    p.end();
    if (FForm) FForm->update(ClientRect);
}

QRect TIlvoViewDataPainter::WindowRectOf(const TBottomTitleRec& ATitle) const {
    return ATitle.Rect.translated(ClientRect.topLeft());
}

void TIlvoViewDataPainter::DrawHighlight(QPainter& APainter, int AIndex, bool AOn) const {
    // Two checks are needed: the index may date from before the last Paint, and the box's row may
    // no longer exist if the data was replaced since.
    if (AIndex < 0 || AIndex >= static_cast<int>(BottomTitles.size())) return;
    const TBottomTitleRec& t = BottomTitles[size_t(AIndex)];
    if (t.Index < 0 || t.Index >= static_cast<int>(FDataSource.size())) return;
    const QRect r = WindowRectOf(t);
    const TIlvoViewDataRec& row = FDataSource[size_t(t.Index)];
    if (!AOn) {
        APainter.fillRect(r, Qt::black);
    } else {
        const int y1 = GetBottomAxis() + ClientRect.top(), y2 = ClientRect.top() + ClientRect.height();
        APainter.fillRect(
            r, row.GetJZ() > 0 ? Vertical(y1, 0x00000010, y2, kRed) : Vertical(y1, 0x00000008, y2, kGreen));
    }
    APainter.setFont(LabelFont());
    APainter.setPen(Qt::white);
    // The fill has covered the name that Paint drew, so it is written again in either state.
    APainter.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, row.Name);
}

void TIlvoViewDataPainter::DrawTo(QPainter& APainter) const {
    if (!FPicture.isNull()) APainter.drawImage(ClientRect.topLeft(), FPicture);
    DrawHighlight(APainter, FCurrentIndex, true);
}

int TIlvoViewDataPainter::GetBottomTitleIndexFromPt(int AX, int AY) const {
    const int step = C_BarWidth + FColumnSpace;
    if (step <= 0) return -1;
    const int right = GetRightAxis();
    if (AX < GetLeftAxis() || AX > right - (right % step) || AY < ClientRect.top() ||
        AY > ClientRect.top() + ClientRect.height())
        return -1;
    // A slot is a bar plus the space after it, so the space counts for the bar on its left.
    // Positions past the last bar give the last one, and with no bars the result is -1.
    const int k = (AX - GetLeftAxis()) / step;
    const int count = static_cast<int>(BottomTitles.size());
    return k < count ? k : count - 1;
}

void TIlvoViewDataPainter::SetCursorPos(int AX, int AY) {
    FCurrentPt = QPoint(AX, AY);
    const int idx = GetBottomTitleIndexFromPt(AX, AY);
    if (idx == FCurrentIndex) return;
    // Only the two boxes that change are shown again: the old one from the picture, the new
    // one highlighted (DrawTo).
    QRect dirty;
    if (FCurrentIndex >= 0 && FCurrentIndex < static_cast<int>(BottomTitles.size()))
        dirty = WindowRectOf(BottomTitles[size_t(FCurrentIndex)]);
    // The old box is taken before the index changes and the new one after it; leaving out the old
    // one would leave its highlight on the window.
    FCurrentIndex = idx;
    if (idx >= 0 && idx < static_cast<int>(BottomTitles.size()))
        dirty = dirty.united(WindowRectOf(BottomTitles[size_t(idx)]));
    if (FForm && !dirty.isNull()) FForm->update(dirty);
}
