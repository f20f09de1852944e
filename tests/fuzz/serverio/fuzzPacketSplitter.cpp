// Pushes the input into two server-side splitters that share a budget for arriving packets, in
// chunks whose sizes and turns come from the input itself; checks every packet they hand out, that
// a refusal says why, that the budget gives up only a splitter that holds the reservation named,
// never passes its limit by more than one short packet a splitter and comes back whole, and that
// no buffer is left handed out after Reset.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "IOCPPerIOData.h"

namespace {

constexpr uint64_t kLimit = 40000;
constexpr uint32_t kShort = 4096;  // always admitted

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TIOCPPerIODataPool pool(nullptr);
    static bool once = [] {
        // Above 4 KiB buffers are made for each packet and freed when given back.
        pool.SetLargestPooled(4096);
        return true;
    }();
    (void)once;
    TIOCPByteBudget budget(kLimit, kShort);
    TIOCPBufferToPackage a(6, &pool, nullptr), b(6, &pool, nullptr);
    TIOCPBufferToPackage* sides[2] = {&a, &b};
    bool givenUp[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        TIOCPBufferToPackage& s = *sides[i];
        s.SetMaxPackageLength(1u << 16);
        s.SetBudget(&budget);
        s.SetOnProcHeaderEvent([](TIOCPBufferToPackage*, const uint8_t* h, void*) -> uint32_t {
            if (h[0] != 0xF0 || h[1] != 0xF0) return 0;
            uint32_t n;
            std::memcpy(&n, h + 2, 4);
            return n;
        });
        s.SetOnFinishPack([](TIOCPBufferToPackage* sender, PIOCPPerIOData io, void*) {
            uint32_t n;
            std::memcpy(&n, io->GetData() + 2, 4);
            if (io->GetData()[0] != 0xF0 || n != io->GetDataLen() || n > io->FBufLen) std::abort();
            // A whole packet no longer counts as arriving.
            if (sender->GetBudgetTicket() != 0) std::abort();
            pool.RecycleBuffer_Safe(io);
        });
        s.SetOnBudgetEvicted([&s, &givenUp, i](uint64_t ticket, uint64_t bytes) {
            // Only the reservation it holds now, and only a packet longer than a short one.
            if (ticket != s.GetBudgetTicket() || bytes <= kShort) std::abort();
            givenUp[i] = true;
        });
    }
    if (size < 2) return 0;
    // Byte 0: the chunking; byte 1: which splitter takes each chunk, a bit each, in turn.
    const uint8_t step = data[0];
    const uint8_t turns = data[1];
    size_t at = 2;
    for (unsigned chunk = 0; at < size; ++chunk) {
        const int i = (turns >> (chunk % 8)) & 1;
        size_t n = step ? (data[at] % step) + 1 : size - at;
        if (n > size - at) n = size - at;
        TIOCPBufferToPackage& s = *sides[i];
        if (!s.PushBuff(data + at, static_cast<uint32_t>(n))) {
            if (s.GetLastError().empty()) std::abort();
            s.Reset();
        }
        // A splitter given up is closed by its owner: what it still holds goes.
        for (int k = 0; k < 2; ++k)
            if (givenUp[k]) {
                sides[k]->Reset();
                givenUp[k] = false;
            }
        if (budget.GetUsed() > kLimit + 2 * kShort) std::abort();
        if (s.GetRemainLength() == 0 && s.GetPendingSince()) std::abort();
        at += n;
    }
    a.Reset();
    b.Reset();
    if (pool.GetUsedCountAll() != 0 || budget.GetUsed() != 0) std::abort();
    return 0;
}
