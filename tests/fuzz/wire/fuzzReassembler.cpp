// Cuts the input into chunks (sizes taken from its first bytes) and pushes them through the
// reassembler with the protocol's header rule; every delivered packet must be exactly as long
// as its header says.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "BuffToPackage.h"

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
        return len >= 15 ? len : 0;
    });
    r.SetOnFinishPack([](TBuffToPackage&, const uint8_t* b, uint32_t n, void*) {
        uint32_t len;
        std::memcpy(&len, b + 2, 4);
        if (len != n || b[0] != 0xF0 || b[1] != 0xF0) std::abort();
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
