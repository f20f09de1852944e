// Reply bodies through their readers: the first byte picks the record, the rest is the body.
// A reader either refuses the body (EWireError) or every entry its counts announce lies inside
// it; the walkers copy all of them.
#include <cstdint>
#include <iterator>

#include "../../core/network/wire/replyWalkers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto& walker = replywalk::kWalkers[data[0] % std::size(replywalk::kWalkers)];
    try {
        walker.walk(data + 1, static_cast<uint32_t>(size - 1));
    } catch (const EWireError&) {
    }
    return 0;
}
