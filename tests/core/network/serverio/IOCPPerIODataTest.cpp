/*
 * Checks the pooled I/O buffers and the splitter that cuts a byte stream into packets. A pool
 * picks a size class for each request and counts what is out, so a test can prove that nothing
 * leaked by finding the used count back at 0. The splitter gathers a 6-byte header, asks the
 * header event for the packet length, takes a buffer of that size from the pool, fills it and
 * passes it to the finish event. A byte budget shared by several splitters limits the packets
 * still arriving, and Reset gives back both the buffer and the budget share.
 */
#include "IOCPPerIOData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Declared ahead of the pool it watches, since the installed sink writes into this object until
// the destructor restores the old one.
struct LogCapture {
    LogCapture() {
        old = SetServerIOLogSink([this](ServerIOLogLevel level, std::string_view text) {
            if (level >= ServerIOLogLevel::Warning) lines.emplace_back(text);
        });
    }
    ~LogCapture() { SetServerIOLogSink(old); }
    ServerIOLogSink old;
    std::vector<std::string> lines;
};

// A packet of the second-generation frame: F0 F0, length, then filler bytes numbered from seed.
std::vector<uint8_t> packet(uint32_t length, uint8_t seed) {
    // The length counts the header too and has to be at least 6, because tag and length overwrite
    // the first six filler bytes. Fillers wrap at 256; with seed 0x30 the first one left, at index
    // 6, is 0x36.
    std::vector<uint8_t> p(length);
    for (uint32_t i = 0; i < length; ++i) p[i] = static_cast<uint8_t>(seed + i);
    p[0] = 0xF0;
    p[1] = 0xF0;
    std::memcpy(&p[2], &length, 4);
    return p;
}

// Returns 0 for a wrong tag, which the splitter takes as a refusal. The length sits at offset 2,
// so it is copied out instead of read through a possibly misaligned pointer.
uint32_t frameLength(const uint8_t* h) {
    if (h[0] != 0xF0 || h[1] != 0xF0) return 0;
    uint32_t n;
    std::memcpy(&n, h + 2, 4);
    return n;
}

// A splitter with its own pool that stores each finished packet. The pool is declared first and so
// destroyed last, after the splitter that may still hold one of its buffers. The callbacks capture
// this, so a rig has to stay at its address.
struct SplitterRig {
    TIOCPPerIODataPool pool{nullptr};
    TIOCPBufferToPackage b2p{6, &pool, this};
    std::vector<std::vector<uint8_t>> packets;
    int headerCalls = 0;

    SplitterRig() {
        b2p.SetOnProcHeaderEvent([this](TIOCPBufferToPackage*, const uint8_t* h, void* data) {
            EXPECT_EQ(data, this);
            ++headerCalls;
            return frameLength(h);
        });
        b2p.SetOnFinishPack([this](TIOCPBufferToPackage*, PIOCPPerIOData io, void*) {
            // The finish event owns the buffer: the bytes are copied out before it goes back, as
            // the pool may hand it to someone else afterwards.
            packets.emplace_back(io->GetData(), io->GetData() + io->GetDataLen());
            pool.RecycleBuffer_Safe(io);
        });
    }
    bool push(const std::vector<uint8_t>& bytes, size_t from, size_t n) {
        return b2p.PushBuff(bytes.data() + from, n);
    }
};

}  // namespace

TEST(PerIODataPool, RequestsGoToTheSmallestClassThatHoldsThem) {
    // The sizes sit on both sides of class borders: 1024 still fits the first class, 1025 moves on
    // to 2048. A request for 0 bytes gets the smallest buffer.
    struct Case {
        uint32_t n;
        uint32_t capacity;
    } cases[] = {{0, 1024},       {1, 1024},        {1024, 1024},      {1025, 2048},
                 {4096, 4096},    {4097, 8192},     {16384, 16384},    {16385, 32768},
                 {65537, 131072}, {262145, 524288}, {524289, 1048576}, {1048576, 1048576}};
    TIOCPPerIODataPool pool(nullptr);
    for (const auto& c : cases) {
        PIOCPPerIOData p = nullptr;
        ASSERT_TRUE(pool.AllocBuffer_Safe(p, c.n)) << c.n;
        EXPECT_EQ(p->FBufLen, c.capacity) << c.n;
        // A fresh buffer reports its full capacity as data length, not the size asked for: a
        // request for 1025 shows 2048.
        EXPECT_EQ(p->GetDataLen(), c.capacity) << c.n;
        EXPECT_EQ(p->DataBuff.buf, p->GetData());
        EXPECT_EQ(p->GetType(), OP_Used);
        EXPECT_EQ(p->DebugTag, 0);
        const int k = TIOCPPerIODataPool::ClassIndex(c.n);
        EXPECT_EQ(pool.GetUsedCount(k), 1);
        EXPECT_TRUE(pool.RecycleBuffer_Safe(p));
        EXPECT_EQ(pool.GetUsedCount(k), 0);
    }
    EXPECT_EQ(pool.GetBufferPoolDynamic_UsedCount(), 0);
}

TEST(PerIODataPool, BufferAboveOneMegabyteIsListedAndFreedWhenGivenBack) {
    TIOCPPerIODataPool pool(nullptr);
    PIOCPPerIOData p = nullptr;
    // One byte above the largest class. The buffer gets exactly this size and is counted apart
    // from the classes.
    ASSERT_TRUE(pool.AllocBuffer_Safe(p, 1048577));
    EXPECT_EQ(p->FBufLen, 1048577u);
    EXPECT_EQ(pool.GetBufferPoolDynamic_UsedCount(), 1);
    p->GetData()[1048576] = 7;  // the whole data area is ours
    EXPECT_TRUE(pool.RecycleBuffer_Safe(p));
    EXPECT_EQ(pool.GetBufferPoolDynamic_UsedCount(), 0);
    EXPECT_EQ(pool.GetUsedCountAll(), 0);
}

TEST(PerIODataPool, ClassWithOnlyItsLastBufferMakesANewOne) {
    // Even with 0 made in advance the queue holds one buffer, which it does not give away while it
    // is the only one. The first request therefore makes a second.
    TIOCPBufferDoubleLink cls(nullptr, 0, 1024);
    EXPECT_EQ(cls.GetFullCount(), 1);
    PIOCPPerIOData a = nullptr;
    ASSERT_TRUE(cls.AllocBuffer_Safe(a));
    EXPECT_EQ(cls.GetFullCount(), 2);
    EXPECT_EQ(cls.GetUsedCount(), 1);
    ASSERT_TRUE(cls.RecycleBuffer_Safe(a));
    EXPECT_EQ(cls.GetValidCount(), 2);
    PIOCPPerIOData b = nullptr;
    ASSERT_TRUE(cls.AllocBuffer_Safe(b));
    EXPECT_NE(b, a);  // the first made is at the head now
    EXPECT_EQ(cls.GetFullCount(), 2);
}

TEST(PerIODataPool, SameBufferGivenBackTwiceIsReportedAndQueuedOnce) {
    LogCapture log;
    TIOCPBufferDoubleLink cls(nullptr, 2, 2048);
    EXPECT_EQ(cls.GetFullCount(), 3);
    EXPECT_EQ(cls.GetUsedCount(), 0);
    PIOCPPerIOData a = nullptr;
    ASSERT_TRUE(cls.AllocBuffer_Safe(a));
    EXPECT_TRUE(cls.RecycleBuffer_Safe(a));
    // The second give-back still returns true; the log line and the unchanged counts are what tell
    // it from the first.
    EXPECT_TRUE(cls.RecycleBuffer_Safe(a));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "收回了未使用的缓冲区");
    EXPECT_EQ(cls.GetUsedCount(), 0);
    // Three buffers queued, three different ones come out before one is made.
    PIOCPPerIOData x = nullptr, y = nullptr, z = nullptr;
    ASSERT_TRUE(cls.AllocBuffer_Safe(x));
    ASSERT_TRUE(cls.AllocBuffer_Safe(y));
    ASSERT_TRUE(cls.AllocBuffer_Safe(z));
    EXPECT_TRUE(x != y && y != z && x != z);
    // Two requests were met from the queue and left one buffer in it, so the third made a new one:
    // 3 + 1 = 4.
    EXPECT_EQ(cls.GetFullCount(), 4);
}

TEST(PerIODataPool, ListBufferPoolChecksItsOptionsSize) {
    // The size passed beside the options pointer has to match the structure, otherwise the
    // constructor throws. After construction, Init makes the buffers: here two of 512 bytes.
    TIOCPBufferPool::TOptions opts(512, 2, 1);
    try {
        TIOCPBufferPool bad(nullptr, &opts, 8);
        FAIL() << "accepted a wrong options size";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "参数不匹配");
    }
    TIOCPBufferPool pool(nullptr, &opts, sizeof opts);
    pool.Init();
    EXPECT_EQ(pool.GetValidCount(), 2);
    PIOCPPerIOData p = nullptr;
    ASSERT_TRUE(pool.AllocBuffer_Safe(p));
    EXPECT_EQ(p->FBufLen, 512u);
}

TEST(PerIOData, MadeBufferIsZeroFilledAndDescribesItsData) {
    PIOCPPerIOData p = TIOCPPerIOData::Make(16384);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FSocketToClient, TIOCPPerIOData::kInvalidSocket);
    EXPECT_EQ(p->GetType(), OP_Unused);
    for (uint32_t i = 0; i < 16384; ++i) ASSERT_EQ(p->GetData()[i], 0);
    // The buffer starts without a socket; InitSocket makes one ahead of use, which then belongs to
    // the buffer.
    EXPECT_TRUE(p->InitSocket());
    EXPECT_NE(p->FSocketToClient, TIOCPPerIOData::kInvalidSocket);
    TIOCPPerIOData::Free(p);  // closes the socket made in advance
}

// The pieces are 3 + 3 + 9 bytes. The header is complete with the sixth byte, so the second push
// triggers the header event and the third the finish event.
TEST(PacketSplitter, PacketInThreePiecesGivesOneFinishWithAllBytes) {
    SplitterRig rig;
    auto p = packet(15, 0x30);
    EXPECT_TRUE(rig.push(p, 0, 3));
    EXPECT_EQ(rig.headerCalls, 0);
    EXPECT_TRUE(rig.push(p, 3, 3));
    EXPECT_EQ(rig.headerCalls, 1);
    EXPECT_TRUE(rig.push(p, 6, 9));
    ASSERT_EQ(rig.packets.size(), 1u);
    EXPECT_EQ(rig.packets[0], p);
    EXPECT_EQ(rig.pool.GetUsedCountAll(), 0);
}

TEST(PacketSplitter, SeveralPacketsInOneChunkComeOutInOrder) {
    SplitterRig rig;
    auto a = packet(15, 1), b = packet(40, 2), c = packet(2000, 3);
    std::vector<uint8_t> all(a);
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), c.begin(), c.end());
    all.insert(all.end(), a.begin(), a.begin() + 4);  // a header cut short
    // The chunk has 15 + 40 + 2000 + 4 = 2059 bytes. Three packets come out of one call, and the
    // four header bytes left over wait for the next push, which brings the other 11.
    EXPECT_TRUE(rig.push(all, 0, all.size()));
    ASSERT_EQ(rig.packets.size(), 3u);
    EXPECT_EQ(rig.packets[0], a);
    EXPECT_EQ(rig.packets[1], b);
    EXPECT_EQ(rig.packets[2], c);
    EXPECT_EQ(rig.b2p.GetRemainLength(), 4u);
    EXPECT_TRUE(rig.push(a, 4, a.size() - 4));
    ASSERT_EQ(rig.packets.size(), 4u);
    EXPECT_EQ(rig.packets[3], a);
}

TEST(PacketSplitter, ByteByByteStreamGivesEveryPacket) {
    SplitterRig rig;
    std::vector<uint8_t> all;
    std::vector<std::vector<uint8_t>> sent;
    // The 6-byte packet is a header without a body, so it has to finish with its last header byte.
    // The one of 1025 bytes needs a buffer from the second size class.
    for (uint32_t n : {15u, 16u, 1025u, 6u, 300u}) {
        sent.push_back(packet(n, static_cast<uint8_t>(n)));
        all.insert(all.end(), sent.back().begin(), sent.back().end());
    }
    for (size_t i = 0; i < all.size(); ++i) ASSERT_TRUE(rig.push(all, i, 1));
    EXPECT_EQ(rig.packets, sent);
    EXPECT_EQ(rig.pool.GetUsedCountAll(), 0);
}

// Each header is followed by two more bytes, so the refusal comes with data still unread in the
// chunk. A length of 5 fails because it is less than the 6 header bytes already read.
TEST(PacketSplitter, RefusedHeadersTakeNoBuffer) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto withLength = [](uint32_t n) {
        std::vector<uint8_t> h = {0xF0, 0xF0, 0, 0, 0, 0, 9, 9};
        std::memcpy(&h[2], &n, 4);
        return h;
    };
    const Case cases[] = {
        {"length 0", withLength(0)},
        {"shorter than the header", withLength(5)},
        {"wrong tag", {0x12, 0x34, 15, 0, 0, 0, 1, 2}},
        {"above the limit", withLength(0x7FFFFFF0)},
    };
    for (const auto& c : cases) {
        SplitterRig rig;
        EXPECT_FALSE(rig.push(c.bytes, 0, c.bytes.size())) << c.what;
        EXPECT_TRUE(rig.packets.empty()) << c.what;
        EXPECT_EQ(rig.pool.GetUsedCountAll(), 0) << c.what;
    }
}

// The limit is inclusive: 100 passes and 101 is refused.
TEST(PacketSplitter, LimitIsAdjustable) {
    SplitterRig rig;
    rig.b2p.SetMaxPackageLength(100);
    auto ok = packet(100, 1), tooLong = packet(101, 2);
    EXPECT_TRUE(rig.push(ok, 0, ok.size()));
    EXPECT_FALSE(rig.push(tooLong, 0, tooLong.size()));
    EXPECT_EQ(rig.packets.size(), 1u);
}

// The exception does not reach the caller of PushBuff; it counts as a refusal, before a buffer is
// taken.
TEST(PacketSplitter, ThrowingHeaderEventRefusesThePacket) {
    SplitterRig rig;
    rig.b2p.SetOnProcHeaderEvent(
        [](TIOCPBufferToPackage*, const uint8_t*, void*) -> uint32_t { throw std::runtime_error("bad"); });
    auto p = packet(15, 0);
    EXPECT_FALSE(rig.push(p, 0, p.size()));
    EXPECT_EQ(rig.pool.GetUsedCountAll(), 0);
}

TEST(PacketSplitter, ResetInTheMiddleStartsANewHeaderAndReturnsTheBuffer) {
    SplitterRig rig;
    auto big = packet(3000, 5), small = packet(15, 6);
    // A hundred bytes are past the header, so a buffer for all 3000 is already out. Without the
    // reset the small packet's bytes would be taken as the rest of the big one.
    EXPECT_TRUE(rig.push(big, 0, 100));
    EXPECT_EQ(rig.pool.GetUsedCountAll(), 1);
    rig.b2p.Reset();
    EXPECT_EQ(rig.pool.GetUsedCountAll(), 0);
    EXPECT_EQ(rig.b2p.GetRemainLength(), 0u);
    EXPECT_TRUE(rig.push(small, 0, small.size()));
    ASSERT_EQ(rig.packets.size(), 1u);
    EXPECT_EQ(rig.packets[0], small);
}

// With nobody to take over the finished buffer, the splitter returns it to the pool itself.
TEST(PacketSplitter, WithoutFinishEventTheBufferGoesBackAtOnce) {
    TIOCPPerIODataPool pool(nullptr);
    TIOCPBufferToPackage b2p(6, &pool, nullptr);
    b2p.SetOnProcHeaderEvent([](TIOCPBufferToPackage*, const uint8_t* h, void*) { return frameLength(h); });
    auto p = packet(50, 0);
    EXPECT_TRUE(b2p.PushBuff(p.data(), static_cast<uint32_t>(p.size())));
    EXPECT_EQ(pool.GetUsedCountAll(), 0);
}

TEST(PerIODataPool, BuffersAboveTheLargestPooledGoBackToTheHeap) {
    TIOCPPerIODataPool pool(nullptr);
    // Lowers the border between pooled and heap buffers: 65536 still comes from its class, while
    // 65537 bypasses the class of 131072 and is allocated at its exact size.
    pool.SetLargestPooled(65536);
    const int k = TIOCPPerIODataPool::ClassIndex(65536);
    const int madeBefore = pool.GetFullCount(k);
    PIOCPPerIOData pooled = nullptr, own = nullptr;
    ASSERT_TRUE(pool.AllocBuffer_Safe(pooled, 65536));
    ASSERT_TRUE(pool.AllocBuffer_Safe(own, 65537));
    EXPECT_EQ(pooled->FBufLen, 65536u);
    EXPECT_EQ(own->FBufLen, 65537u);  // exactly what was asked, not the next class
    EXPECT_EQ(pool.GetBufferPoolDynamic_UsedCount(), 1);
    EXPECT_EQ(pool.GetUsedCount(TIOCPPerIODataPool::ClassIndex(65537)), 0);
    EXPECT_TRUE(pool.RecycleBuffer_Safe(own));
    EXPECT_TRUE(pool.RecycleBuffer_Safe(pooled));
    EXPECT_EQ(pool.GetBufferPoolDynamic_UsedCount(), 0);
    EXPECT_EQ(pool.GetUsedCountAll(), 0);
    EXPECT_EQ(pool.GetFullCount(k), madeBefore + 1);  // the pooled one stays for reuse
    EXPECT_EQ(pool.GetFullCount(TIOCPPerIODataPool::ClassIndex(1 << 20)), 1);  // only the queue's own
}

TEST(PacketSplitter, ArrivingPacketsShareOneBudgetThatComesBack) {
    TIOCPByteBudget budget(1000);
    SplitterRig a, b;
    a.b2p.SetBudget(&budget);
    b.b2p.SetBudget(&budget);
    auto p600 = packet(600, 1), q600 = packet(600, 2), p400 = packet(400, 3);
    EXPECT_TRUE(a.push(p600, 0, 100));
    // The whole announced length is charged once the header is read, not the 100 bytes received. A
    // second 600 would make 1200 of 1000, while the 400 below fills the budget exactly.
    EXPECT_EQ(budget.GetUsed(), 600u);
    // The second peer's packet would pass the budget: refused, with the reason, no buffer taken.
    EXPECT_FALSE(b.push(q600, 0, 100));
    EXPECT_NE(b.b2p.GetLastError().find("budget"), std::string::npos) << b.b2p.GetLastError();
    b.b2p.Reset();
    EXPECT_TRUE(b.b2p.GetLastError().empty());
    EXPECT_TRUE(b.push(p400, 0, 100));
    EXPECT_EQ(budget.GetUsed(), 1000u);
    // A whole packet is no longer arriving; a reset one gives its share back too.
    EXPECT_TRUE(a.push(p600, 100, 500));
    ASSERT_EQ(a.packets.size(), 1u);
    EXPECT_EQ(budget.GetUsed(), 400u);
    b.b2p.Reset();
    EXPECT_EQ(budget.GetUsed(), 0u);
    EXPECT_EQ(a.pool.GetUsedCountAll() + b.pool.GetUsedCountAll(), 0);
}

// A budget of 1000 bytes, packets of up to 100 always admitted: which holders of arriving packets
// a new packet pushes out, and whether it gets in.
TEST(PacketSplitter, AShortBudgetGivesUpTheLongestArrivingPacketsNeverAShortOne) {
    // A packet of up to 100 may push out the longest ones above 100; a longer packet may push out
    // only those longer than itself. For 300 against {400, 350, 200}, 950 are in use: dropping the
    // 400 leaves 550, and 850 fits, so the 350 stays. For 60 against eleven of 90 there is nothing
    // to drop, and it gets in at 990 + 60 = 1050.
    struct Case {
        const char* what;
        std::vector<uint32_t> held;  // arriving packets, oldest first
        uint32_t arriving;
        bool admitted;
        std::vector<size_t> givenUp;  // indexes into held
    };
    const Case cases[] = {
        {"room enough", {600, 300}, 50, true, {}},
        {"short packet: the longest goes", {600, 350}, 100, true, {0}},
        {"of equal length the oldest goes", {400, 400, 150}, 90, true, {0}},
        {"the longest of several", {200, 450, 300}, 100, true, {1}},
        {"only short ones held: admitted above the limit",
         {90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90},
         60,
         true,
         {}},
        {"long packet pushes out a longer one", {700, 250}, 500, true, {0}},
        {"longer ones only, until it fits", {400, 350, 200}, 300, true, {0}},
        {"as long as the longest: refused, nobody goes", {500, 450}, 500, false, {}},
        {"shorter ones hold it: refused", {150, 150, 150, 150, 150, 150}, 300, false, {}},
        {"would not fit even so: refused, nobody goes", {400, 350, 200}, 900, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TIOCPByteBudget budget(1000, 100);
        // Held by pointer, so the rigs keep their addresses as the vector grows; their callbacks
        // depend on that.
        std::vector<std::unique_ptr<SplitterRig>> held;
        std::vector<size_t> givenUp;
        uint64_t sum = 0;
        for (uint32_t len : c.held) {
            held.push_back(std::make_unique<SplitterRig>());
            SplitterRig& rig = *held.back();
            const size_t index = held.size() - 1;
            rig.b2p.SetBudget(&budget);
            // Runs while the newcomer is being pushed, after this loop has ended. Index and length
            // are therefore captured by value, and the ticket is compared with the one the rig
            // holds at that moment.
            rig.b2p.SetOnBudgetEvicted([&, index, len](uint64_t ticket, uint64_t bytes) {
                EXPECT_EQ(ticket, held[index]->b2p.GetBudgetTicket());
                EXPECT_EQ(bytes, len);
                givenUp.push_back(index);
            });
            const auto p = packet(len, 1);
            // Ten bytes complete the header, so the length is charged, but they finish none of the
            // packets, which keeps them all arriving.
            ASSERT_TRUE(rig.push(p, 0, 10));
            sum += len;
        }
        ASSERT_EQ(budget.GetUsed(), sum);
        SplitterRig newcomer;
        newcomer.b2p.SetBudget(&budget);
        const auto p = packet(c.arriving, 2);
        EXPECT_EQ(newcomer.push(p, 0, 10), c.admitted);
        EXPECT_EQ(givenUp, c.givenUp);
        // What should remain is the newcomer, if admitted, plus the holders not given up. In the
        // case of 300 against {400, 350, 200} that is 300 + 350 + 200 = 850.
        uint64_t left = c.admitted ? c.arriving : 0;
        for (size_t i = 0; i < c.held.size(); ++i)
            if (std::find(givenUp.begin(), givenUp.end(), i) == givenUp.end()) left += c.held[i];
        EXPECT_EQ(budget.GetUsed(), left);
        EXPECT_EQ(budget.GetEvictions(), givenUp.size());
        // A packet given up still comes whole or is reset by its owner: nothing is given back twice.
        for (auto& rig : held) rig->b2p.Reset();
        newcomer.b2p.Reset();
        EXPECT_EQ(budget.GetUsed(), 0u);
    }
}

TEST(PacketSplitter, RefusalsSayWhy) {
    struct Case {
        const char* what;
        uint32_t limit;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    const Case cases[] = {
        {"above the limit", 100, packet(101, 0), "packet of 101 bytes announced, more than the 100 allowed"},
        {"header refused", 100, {0x12, 0x34, 15, 0, 0, 0, 1, 2}, "packet header refused"},
    };
    for (const auto& c : cases) {
        SplitterRig rig;
        rig.b2p.SetMaxPackageLength(c.limit);
        EXPECT_FALSE(rig.push(c.bytes, 0, c.bytes.size())) << c.what;
        EXPECT_EQ(rig.b2p.GetLastError(), c.says) << c.what;
    }
    // The header event's own reason is kept.
    SplitterRig rig;
    rig.b2p.SetOnProcHeaderEvent([](TIOCPBufferToPackage* s, const uint8_t*, void*) -> uint32_t {
        // Set before returning 0, and kept in place of the general text "packet header refused".
        s->SetLastError("too long before the login");
        return 0;
    });
    auto p = packet(15, 0);
    EXPECT_FALSE(rig.push(p, 0, p.size()));
    EXPECT_EQ(rig.b2p.GetLastError(), "too long before the login");
}

// The mark is the tick of the packet's first byte and stays the same through 3 + 200 + 97 = 300
// bytes, so it tells how long a packet has been under way, however slowly it comes. Finishing the
// packet or calling Reset clears it, and the next first byte sets a new one.
TEST(PacketSplitter, APacketUnderWayIsMarkedFromItsFirstByte) {
    SplitterRig rig;
    EXPECT_FALSE(rig.b2p.GetPendingSince());
    auto p = packet(300, 4);
    const uint32_t before = IOCPTickCount();
    EXPECT_TRUE(rig.push(p, 0, 3));  // not even a whole header yet
    ASSERT_TRUE(rig.b2p.GetPendingSince());
    const uint32_t since = *rig.b2p.GetPendingSince();
    EXPECT_GE(since, before);
    EXPECT_TRUE(rig.push(p, 3, 200));
    EXPECT_EQ(rig.b2p.GetPendingSince(), since) << "later bytes do not restart the clock";
    EXPECT_TRUE(rig.push(p, 203, 97));
    EXPECT_FALSE(rig.b2p.GetPendingSince());
    EXPECT_TRUE(rig.push(p, 0, 10));
    EXPECT_TRUE(rig.b2p.GetPendingSince());
    rig.b2p.Reset();
    EXPECT_FALSE(rig.b2p.GetPendingSince());
}
