// A received packet through the terminal's reply cap and the frame decoder: tag and length
// checks, the compression wrapper, the cipher. Anything but a decoded packet or EWireError is a
// fault, and a compressed packet the cap refuses is never decoded under that cap.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Replies.h"
#include "MemRW.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> decoded;
    // The server's cap on what a request may inflate to: a wrapper that announces more is
    // refused unread, and nothing decoded is longer.
    constexpr uint32_t kCap = 20480;
    // A packet within the cap that the cap still refuses is a wrapper announcing too much.
    uint32_t length = 0;
    if (size >= 6) std::memcpy(&length, data + 2, 4);
    const bool inflatesOverCap =
        length <= kCap && !ReplyLimitRefusal(data, static_cast<uint32_t>(size), kCap).empty();
    try {
        DecodePackage(data, static_cast<uint32_t>(size), decoded, kCap);
        if (inflatesOverCap) std::abort();
        if (size >= 15 && data[12] == 0x10 && data[13] == 0x27 && decoded.size() > kCap) std::abort();
        decoded.clear();
        (void)ReplyLimitRefusal(data, static_cast<uint32_t>(size));
        DecodePackage(data, static_cast<uint32_t>(size), decoded, C_MAX_REPLY_LENGTH);
    } catch (const EWireError&) {
        return 0;
    }
    uint32_t len;
    std::memcpy(&len, decoded.data() + 2, 4);
    if (decoded.size() < 15 || len != decoded.size() || (decoded[6] & 2)) std::abort();
    return 0;
}
