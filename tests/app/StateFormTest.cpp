#include "StateForm.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

#include "ConfigPaths.h"
#include "appTestSupport.h"

namespace {
class StateFormTest : public AppTest {};
}  // namespace

// The designed 347 x 182 content sits in the middle of the work area, over the loading picture.
TEST_F(StateFormTest, ContentCentredOverThePicture) {
    testApp();
    QImage pic(347, 182, QImage::Format_ARGB32);
    pic.fill(QColor(10, 200, 30));
    std::filesystem::create_directories(dir / "skins" / "Login");
    ASSERT_TRUE(pic.save(QString::fromStdString((dir / "skins" / "Login" / "Loading.png").string())));

    TfmStateForm f;
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(f.iOffsetX, (work.width() - 347) / 2);
    EXPECT_EQ(f.iOffsetY, (work.height() - 182) / 2);
    EXPECT_EQ(f.geometry(), work);
    EXPECT_EQ(f.lbl1->pos(), QPoint(69 + f.iOffsetX, 72 + f.iOffsetY));
    EXPECT_EQ(f.prgbr1->pos(), QPoint(55 + f.iOffsetX, 93 + f.iOffsetY));
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("正在加载相关系统文件"));

    // Text and position show the hidden screen at once.
    EXPECT_FALSE(f.isVisible());
    f.SetMax(10);
    f.SetPos(4);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.GetPos(), 4);
    f.SetStateText(QString::fromUtf8("正在加载插件"));
    EXPECT_EQ(f.lbl1->text(), QString::fromUtf8("正在加载插件"));

    const QImage shot = f.grab().toImage();
    // The picture at the offsets, in its own size; outside it the background.
    EXPECT_EQ(shot.pixelColor(f.iOffsetX + 5, f.iOffsetY + 5), QColor(10, 200, 30));
    EXPECT_EQ(shot.pixelColor(f.iOffsetX + 346, f.iOffsetY + 181), QColor(10, 200, 30));
    if (f.iOffsetX > 0) {
        EXPECT_NE(shot.pixelColor(f.iOffsetX - 1, f.iOffsetY + 5), QColor(10, 200, 30));
    }
    f.Hide();
    EXPECT_FALSE(f.isVisible());
}
