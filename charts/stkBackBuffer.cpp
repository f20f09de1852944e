#include "stkBackBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

struct TstkBackBuffer::TBlock {
    explicit TBlock(std::size_t ASize) : Size(ASize), Data(static_cast<uchar*>(std::malloc(ASize))) {
        if (!Data) throw std::bad_alloc();
    }
    ~TBlock() { std::free(Data); }
    TBlock(const TBlock&) = delete;
    TBlock& operator=(const TBlock&) = delete;
    std::size_t Size;
    uchar* Data;
};

namespace {
// Each QImage made over a block holds the block until its last copy goes.
void releaseBlock(void* AHeld) {
    delete static_cast<std::shared_ptr<void>*>(AHeld);
}
}  // namespace

void TstkBackBuffer::Reshape(QImage& AImage, int AWidth, int AHeight, bool AClear) {
    AImage = QImage();  // lets go of our own hold, so only live copies keep the block busy
    if (AWidth <= 0 || AHeight <= 0) return;
    const qsizetype stride = qsizetype(AWidth) * 4;
    const std::size_t bytes = std::size_t(stride) * std::size_t(AHeight);
    if (!FBlock || FBlock.use_count() > 1 || FBlock->Size < bytes)
        // A quarter more, so that a window grown by a few pixels keeps its memory; pages never
        // written are never touched.
        FBlock = std::make_shared<TBlock>(bytes + bytes / 4);
    AImage = QImage(FBlock->Data, AWidth, AHeight, stride, QImage::Format_ARGB32_Premultiplied, &releaseBlock,
                    new std::shared_ptr<void>(FBlock));
    if (AClear) AImage.fill(Qt::black);
}

std::size_t TstkBackBuffer::Capacity() const {
    return FBlock ? FBlock->Size : 0;
}
