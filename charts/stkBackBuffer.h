#pragma once
// The memory under a chart's back buffer, kept across resizes. A chart window is laid out several
// times while the main window builds its docks, and each new QImage would be fresh memory: on a
// virtual machine the page faults of filling it cost more than drawing the chart. The buffer is
// made again over the same memory while that memory is big enough and no copy of the old picture
// is alive (a copy keeps its own pixels).
#include <QImage>

#include <cstddef>
#include <memory>

class TstkBackBuffer {
public:
    // Makes AImage a black AWidth x AHeight premultiplied ARGB picture; a side of 0 or less gives
    // a null image. Without AClear the pixels are left as the memory holds them, for a caller
    // that draws every one of them before the picture is seen.
    void Reshape(QImage& AImage, int AWidth, int AHeight, bool AClear = true);
    // Bytes of memory held (0 before the first picture).
    std::size_t Capacity() const;

private:
    struct TBlock;
    std::shared_ptr<TBlock> FBlock;
};
