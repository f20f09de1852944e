/*
 * Draws the quote panel from top to bottom: code and name, sell levels, buy levels, then the rows
 * of figures. SetCode and ReloadData copy records out of the store under its read lock and pass
 * them on to FFigures, and PaintOn only reads what is held there. The store has to be set before
 * either call can find anything. Row height comes from the font measured while painting, and every
 * position below the header is built from it.
 */
#include "stkInfoPanel.h"

#include <cmath>

#include "MREWSync.h"
#include "gbkText.h"
#include "stkFiles.h"
#include "stkRealtimeFiles.h"

TstkInfoPanel::TstkInfoPanel(QWidget* ACanvas, TstkPaintTools* APaintTools)
    : TstkViewBase(ACanvas, APaintTools),
      FCodeFont(QString::fromUtf8(C_PaintFontName)),
      FRowFont(QString::fromUtf8(C_PaintFontName)) {
    FBottomAxisVisible = false;
    FCodeFont.setPointSize(14);
    FRowFont.setPointSize(12);
}

void TstkInfoPanel::SetCode(const std::string& ACode) {
    FCode = ACode;
    FFigures.SetCode(ACode);
    // Cleared first, so that the previous stock's name does not stay when the store or the record
    // is missing.
    FName.clear();
    if (FFileManager && FFileManager->CodeName()) {
        TBufferFile_CodeNameEx& names = *FFileManager->CodeName();
        // Held while the record is copied into rec and its name converted from GBK.
        TReadLock<TBufferFile_CodeNameEx> lock(names);
        TstkCodeNameEx rec;
        if (names.ReadRecordBufferByCode(ACode, &rec, sizeof rec))
            FName = QString::fromStdString(platform::gbkToUtf8(rec.Name.ToString())).trimmed();
    }
    Repaint();
}

void TstkInfoPanel::ReloadData() {
    if (!FFileManager || !FFileManager->Detail()) return;
    TBufferFile_ClientDetail& quotes = *FFileManager->Detail();
    TstkDetailClientRec rec;
    bool found = false;
    {
        // The block ends the lock before the figures are computed and the repaint is requested;
        // from there on only the local copy is used.
        TReadLock<TBufferFile_ClientDetail> lock(quotes);
        found = quotes.ReadRecordBufferByCode(FCode, &rec, sizeof rec);
    }
    FFigures.Reload(found ? &rec : nullptr);
    Repaint();
}

// The reference points into the paint tools, so PTs must be set; PaintOn returns early without
// them.
const QColor& TstkInfoPanel::ShadeColor(TInfoShade AShade) const {
    switch (AShade) {
        case TInfoShade::Rise:
        case TInfoShade::RiseInfo:
            return PTs->RiseInfo.Brush.color();
        case TInfoShade::Fall:
        case TInfoShade::FallInfo:
            return PTs->FallInfo.Brush.color();
        case TInfoShade::Equal:
            return PTs->EquInfo.Brush.color();
        case TInfoShade::GridTitle:
            return PTs->GridTitle.Brush.color();
        case TInfoShade::Name:
            break;
    }
    return PTs->Name.Brush.color();
}

void TstkInfoPanel::PaintOn(IstkCanvas& C) {
    if (!PTs) return;
    const int L = GetWorkViewLeft(), Rt = GetWorkViewRight(), T = GetWorkViewTop(), H = FPanelHeaderHeight;
    // Covers the whole client area first, since everything after it is drawn on top.
    C.FillRect(QRectF(0, 0, GetClientWidth(), GetClientHeight()), PTs->BackGround);
    // Code and name.
    const QString code = QString::fromStdString(FCode);
    C.DrawText(code, QPointF(2, T + 4), PTs->Code, PTs->Code.Brush.color(), PTs->sfLeftTop);
    // The name starts 2 pixels after the measured end of the code, so it moves with the code's
    // length.
    const QSizeF codeSize = C.MeasureText(code, FCodeFont);
    C.DrawTextInRect(FName, QRectF(2 + codeSize.width() + 2, T + 4, GetClientWidth(), codeSize.height() + 4),
                     FCodeFont, PTs->Name.Brush.color(), PTs->sfLeftTop);
    C.DrawLine(QPointF(L, H), QPointF(Rt - 1, H), PTs->GridFrLine);

    // One full-width character sets the row size. The height is rounded up, so rows fall on whole
    // pixels and RowHeight, which cuts to int, loses nothing.
    const QSizeF ch = C.MeasureText(QStringLiteral("卖"), FRowFont);
    FFontWidth = float(ch.width());
    FFontHeight = float(std::ceil(ch.height()));
    const float R = FFontHeight;
    const int n = FFigures.LevelCount();
    const QColor title = PTs->GridTitle.Brush.color();
    // With H 24, five levels and R 16, the sell block runs from 24 to 104 and the buy block from
    // 104 to 184.
    C.DrawLine(QPointF(L, H + n * R), QPointF(Rt - 1, H + n * R), PTs->GridFrLine);
    // One character a line in a column 20 pixels wide; the middle line is a full-width space that
    // spreads the two.
    C.DrawTextInRect(QStringLiteral("卖\n\u3000\n盘"), QRectF(L, H, 20, n * R), FRowFont, title,
                     PTs->sfMiddle);
    C.DrawLine(QPointF(20, H), QPointF(20, H + 2 * n * R), PTs->GridFrLine);
    C.DrawLine(QPointF(L, H + 2 * n * R), QPointF(Rt - 1, H + 2 * n * R), PTs->GridFrLine);
    C.DrawTextInRect(QStringLiteral("买\n\u3000\n盘"), QRectF(L, H + n * R, 20, n * R), FRowFont, title,
                     PTs->sfMiddle);

    // The figures begin under both blocks, at 184 in the example above.
    const float S = H + 2 * n * R;
    const int rows = FFigures.InfoSectionCount();
    for (int i = 0; i < rows; ++i) {
        const float y = S + i * R + 2;
        const TInfoSecData* left = FFigures.GetInfoSectionData(2 * i);
        const TInfoSecData* right = FFigures.GetInfoSectionData(2 * i + 1);
        if (left && !left->Caption.empty())
            C.DrawTextInRect(QString::fromStdString(left->Caption), QRectF(L, y, FWidth / 2, R), FRowFont,
                             title, PTs->sfLeftTop);
        if (right && !right->Caption.empty())
            C.DrawTextInRect(QString::fromStdString(right->Caption), QRectF(FWidth / 2, y, FWidth / 2, R),
                             FRowFont, title, PTs->sfLeftTop);
    }
    // Nine rows is the count the constructor of the figures sets; with R 16 the line lies at 184 +
    // 144 = 328.
    C.DrawLine(QPointF(L, S + 9 * R), QPointF(Rt - 1, S + 9 * R), PTs->GridFrLine);
    C.DrawRect(QRectF(L, T, GetWorkViewWidth(), GetWorkViewHeight()), PTs->GridFrLine);

    // The numbers, each ending at its column's x and starting no further left than AFrom: the
    // figures of an index (amounts and volumes of nine digits) would otherwise run into the
    // caption or the column before, so such a number takes a smaller size of the font.
    auto number = [&](const TInfoText& AText, float AX, float AFrom, float AY) {
        // A row or entry that does not exist gives an empty text, and nothing is drawn for it.
        if (AText.Text.empty()) return;
        const QString s = QString::fromStdString(AText.Text);
        QFont font = FRowFont;
        QSizeF sz = C.MeasureText(s, font);
        // Starts at 12 points and loses one a pass, measuring again each time. It stops at
        // C_MinNumberPoints even if the number is still too wide; the right edge stays at AX and
        // the text then reaches further left.
        while (sz.width() > AX - AFrom && font.pointSize() > C_MinNumberPoints) {
            font.setPointSize(font.pointSize() - 1);
            sz = C.MeasureText(s, font);
        }
        C.DrawTextInRect(s, QRectF(AX - sz.width(), AY, sz.width() + 1, R), font, ShadeColor(AText.Shade),
                         PTs->sfLeftTop);
    };
    const float gap = 4;
    // With L 0 and FWidth 200, prices end at 90 and volumes at (180 / 5) * 4 = 144. The level
    // number's edge moves with the measured character width.
    const float levelX = L + 22 + FFontWidth, priceX = L + (FWidth - 20) / 2,
                volumeX = L + ((FWidth - 20) / 5) * 4;
    for (int j = 0; j < n; ++j) {
        // Sell and buy row j lie exactly n rows apart, so one pass fills both blocks.
        const float ys = H + std::trunc(j * R) + 2, yb = H + n * R + std::trunc(j * R) + 2;
        number(FFigures.SellText(j, 0), levelX, 20 + 1, ys);
        number(FFigures.SellText(j, 1), priceX, levelX + gap, ys);
        number(FFigures.SellText(j, 2), volumeX, priceX + gap, ys);
        number(FFigures.BuyText(j, 0), levelX, 20 + 1, yb);
        number(FFigures.BuyText(j, 1), priceX, levelX + gap, yb);
        number(FFigures.BuyText(j, 2), volumeX, priceX + gap, yb);
    }
    // Where a caption ends is the left limit for its number. Without a caption the number may use
    // the space from AX on.
    auto captionEnd = [&](const TInfoSecData* AEntry, float AX) {
        if (!AEntry || AEntry->Caption.empty()) return AX;
        return AX + float(C.MeasureText(QString::fromStdString(AEntry->Caption), FRowFont).width());
    };
    for (int i = 0; i < rows; ++i) {
        const float y = S + i * R + 2;
        // The left figure ends 4 pixels before the panel's middle, the right one 4 before the
        // edge.
        number(FFigures.FigureText(2 * i), L + FWidth / 2 - 4,
               captionEnd(FFigures.GetInfoSectionData(2 * i), L) + gap, y);
        number(FFigures.FigureText(2 * i + 1), Rt - 4,
               captionEnd(FFigures.GetInfoSectionData(2 * i + 1), FWidth / 2) + gap, y);
    }
}
