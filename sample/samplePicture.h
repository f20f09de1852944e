#pragma once
// Pictures of the sample information site: a baseline JPEG in which every 8 x 8 block has one
// colour (only the blocks' mean values are coded), which is all a background tile needs.
#include <cstdint>
#include <functional>
#include <string>

namespace sample {

struct TRgb {
    uint8_t R, G, B;
};

// The JPEG file of a picture ABlocksWide x ABlocksHigh blocks of 8 x 8 pixels, block (x, y)
// painted AColour(x, y). Throws std::invalid_argument for an empty or oversized picture.
std::string BlockJpeg(int ABlocksWide, int ABlocksHigh, const std::function<TRgb(int, int)>& AColour);

}  // namespace sample
