// Pushes the input into a server-side splitter in chunks whose sizes come from the input itself,
// checks every packet it hands out, that a refusal says why, that the shared budget for arriving
// packets is never passed and comes back whole, and that no buffer is left handed out after Reset.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "IOCPPerIOData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static TIOCPPerIODataPool pool(nullptr);
    static bool once = [] {
        // Above 4 KiB buffers are made for each packet and freed when given back.
        pool.SetLargestPooled(4096);
        return true;
    }();
    (void)once;
    TIOCPByteBudget budget(40000);
    TIOCPBufferToPackage b2p(6, &pool, nullptr);
    b2p.SetMaxPackageLength(1u << 16);
    b2p.SetBudget(&budget);
    b2p.SetOnProcHeaderEvent([](TIOCPBufferToPackage*, const uint8_t* h, void*) -> uint32_t {
        if (h[0] != 0xF0 || h[1] != 0xF0) return 0;
        uint32_t n;
        std::memcpy(&n, h + 2, 4);
        return n;
    });
    b2p.SetOnFinishPack([&budget](TIOCPBufferToPackage*, PIOCPPerIOData io, void*) {
        uint32_t n;
        std::memcpy(&n, io->GetData() + 2, 4);
        if (io->GetData()[0] != 0xF0 || n != io->GetDataLen() || n > io->FBufLen) std::abort();
        // A whole packet no longer counts as arriving.
        if (budget.GetUsed() != 0) std::abort();
        pool.RecycleBuffer_Safe(io);
    });
    const uint8_t step = data[0];
    size_t at = 1;
    while (at < size) {
        size_t n = step ? (data[at] % step) + 1 : size - at;
        if (n > size - at) n = size - at;
        if (!b2p.PushBuff(data + at, static_cast<uint32_t>(n))) {
            if (b2p.GetLastError().empty()) std::abort();
            b2p.Reset();
        }
        if (budget.GetUsed() > budget.GetLimit()) std::abort();
        if (b2p.GetRemainLength() == 0 && b2p.GetPendingSince()) std::abort();
        at += n;
    }
    b2p.Reset();
    if (pool.GetUsedCountAll() != 0 || budget.GetUsed() != 0) std::abort();
    return 0;
}
