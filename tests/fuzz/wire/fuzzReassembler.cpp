// Cuts the input into chunks (sizes taken from its first bytes) and pushes them through the
// reassembler with the protocol's header rule and the terminal's cap on a reply; every delivered
// packet must be exactly as long as its header says, no longer than the cap, and goes on through
// the terminal's reply checks: the cap on what it inflates to, then the frame decoder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BuffToPackage.h"
#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Replies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t chunkSeed = data[0];
    data += 1;
    size -= 1;

    TBuffToPackage r(6, nullptr);
    r.SetOnProcessPackageHeader([](TBuffToPackage&, const uint8_t* p, void*) -> uint32_t {
        if (p[0] != 0xF0 || p[1] != 0xF0) return 0;
        uint32_t len;
        std::memcpy(&len, p + 2, 4);
        return len >= 15 && len <= C_MAX_REPLY_LENGTH ? len : 0;
    });
    r.SetOnFinishPack([](TBuffToPackage&, const uint8_t* b, uint32_t n, void*) {
        uint32_t len;
        std::memcpy(&len, b + 2, 4);
        if (len != n || b[0] != 0xF0 || b[1] != 0xF0 || n > C_MAX_REPLY_LENGTH) std::abort();
        if (!ReplyLimitRefusal(b, n).empty()) return;  // the terminal drops the connection here
        std::vector<uint8_t> decoded;
        try {
            DecodePackage(b, n, decoded, C_MAX_REPLY_LENGTH);
        } catch (const EWireError&) {
            return;
        }
        if (decoded.size() > C_MAX_REPLY_LENGTH) std::abort();
    });

    size_t at = 0;
    unsigned step = 0;
    while (at < size) {
        size_t chunk = 1 + (chunkSeed * 31u + step * 17u) % 97u;
        if (chunk > size - at) chunk = size - at;
        if (!r.PushBuff(data + at, static_cast<uint32_t>(chunk))) r.Reset();
        at += chunk;
        ++step;
    }
    return 0;
}
