// The chart back buffer's memory: kept across resizes that fit, never shared with a picture
// someone still holds.
#include "stkBackBuffer.h"

#include <gtest/gtest.h>

namespace {

// A pixel counts as black only when it is opaque too, because qRgb sets the alpha to 255; a
// transparent buffer fails. A null picture has no rows and passes.
bool allBlack(const QImage& AImage) {
    for (int y = 0; y < AImage.height(); ++y)
        for (int x = 0; x < AImage.width(); ++x)
            if (AImage.pixel(x, y) != qRgb(0, 0, 0)) return false;
    return true;
}

TEST(BackBuffer, ResizesThatFitKeepTheMemoryAndComeBlack) {
    TstkBackBuffer memory;
    QImage image;
    memory.Reshape(image, 913, 683);
    ASSERT_FALSE(image.isNull());
    // constBits does not detach, so the address compared later is the buffer's own and not a
    // private copy's.
    const uchar* first = image.constBits();
    const std::size_t capacity = memory.Capacity();
    EXPECT_GE(capacity, std::size_t(913) * 683 * 4);

    struct Step {
        int w, h;
    } steps[] = {{913, 707}, {441, 479}, {200, 25}, {913, 683}};
    // 913 x 707 needs 2,581,964 bytes against 2,494,316 for the first size, so the first
    // allocation must hold spare room for the address to stay.
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        // Red left over from the step before would make allBlack fail.
        image.fill(Qt::red);
        memory.Reshape(image, s.w, s.h);
        EXPECT_EQ(image.size(), QSize(s.w, s.h));
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image.bytesPerLine(), s.w * 4);
        EXPECT_EQ(image.constBits(), first);
        EXPECT_EQ(memory.Capacity(), capacity);
        EXPECT_TRUE(allBlack(image));
    }
}

TEST(BackBuffer, APictureStillHeldKeepsItsPixels) {
    TstkBackBuffer memory;
    QImage image;
    memory.Reshape(image, 64, 32);
    image.fill(Qt::red);
    const QImage held = image;  // a shallow copy, as a grab or a test would keep it
    // held shares the pixels of image here, so Reshape may not reuse that memory although 32 x 16
    // would fit in it.
    memory.Reshape(image, 32, 16);
    EXPECT_NE(image.constBits(), held.constBits());
    EXPECT_EQ(held.size(), QSize(64, 32));
    EXPECT_EQ(held.pixel(63, 31), qRgb(255, 0, 0));
    EXPECT_TRUE(allBlack(image));

    // Painting on the new picture leaves the held one alone, and the held one outlives the
    // buffer's owner.
    image.fill(Qt::green);
    EXPECT_EQ(held.pixel(0, 0), qRgb(255, 0, 0));
    // With image released and the owner moved away and destroyed, held alone keeps its pixels
    // alive.
    image = QImage();
    { TstkBackBuffer gone = std::move(memory); }
    EXPECT_EQ(held.pixel(10, 10), qRgb(255, 0, 0));
}

TEST(BackBuffer, GrowingPastTheMemoryTakesNewMemory) {
    TstkBackBuffer memory;
    QImage image;
    memory.Reshape(image, 100, 100);
    const std::size_t small = memory.Capacity();
    memory.Reshape(image, 400, 300);
    EXPECT_GT(memory.Capacity(), small);
    EXPECT_GE(memory.Capacity(), std::size_t(400) * 300 * 4);
    EXPECT_TRUE(allBlack(image));
}

TEST(BackBuffer, AnEmptySideGivesANullPicture) {
    for (const QSize size : {QSize(0, 10), QSize(10, 0), QSize(-5, 10)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        TstkBackBuffer memory;
        // Starting from a real picture shows that Reshape replaces it with a null one.
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        memory.Reshape(image, size.width(), size.height());
        EXPECT_TRUE(image.isNull());
    }
}

}  // namespace
