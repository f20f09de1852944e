/*
 * Feeds TBuffToPackage packet streams cut in different places and requires the same packets out.
 * Stream keeps both the joined bytes and the expected packets, feedInChunks pushes the pieces, and
 * Recorder collects what the callbacks deliver. The reassembler asks the header callback for the
 * whole length once six bytes are there, and calls the finish callback when that length has
 * arrived. Further tests cover refused headers, a throwing handler and the growth of the buffer.
 */
#include "BuffToPackage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A packet of the protocol's shape: F0 F0, 32-bit whole length, then filler bytes.
Bytes packet(uint32_t length, uint8_t fill) {
    // The length counts the six header bytes too and must be at least 6, or the writes below run
    // past the vector.
    Bytes p(length, fill);
    p[0] = p[1] = 0xF0;
    std::memcpy(&p[2], &length, 4);
    // Neighbouring bytes differ, so a lost, doubled or shifted byte changes the packet; packet(15,
    // 2) holds 8, 9, 10 and so on from index 6.
    for (uint32_t i = 6; i < length; ++i) p[i] = static_cast<uint8_t>(fill + i);
    return p;
}

uint32_t protocolHeader(TBuffToPackage&, const uint8_t* p, void*) {
    // Zero means refusal. A length from 1 to 5 is returned as it stands, which leaves its refusal
    // to the reassembler.
    if (p[0] != 0xF0 || p[1] != 0xF0) return 0;
    uint32_t len;
    std::memcpy(&len, p + 2, 4);
    return len;
}

// Records every finished packet and how often the header was asked.
struct Recorder {
    // The reassembler hands this pointer back to both callbacks, so a Recorder must stay at the
    // address where it was built.
    TBuffToPackage reassembler{6, this};
    std::vector<Bytes> packets;
    int headerCalls = 0;

    Recorder() {
        reassembler.SetOnProcessPackageHeader([](TBuffToPackage& s, const uint8_t* p, void* data) {
            ++static_cast<Recorder*>(data)->headerCalls;
            return protocolHeader(s, p, data);
        });
        reassembler.SetOnFinishPack([](TBuffToPackage&, const uint8_t* b, uint32_t n, void* data) {
            static_cast<Recorder*>(data)->packets.emplace_back(b, b + n);
        });
    }
    bool push(const Bytes& chunk) {
        return reassembler.PushBuff(chunk.data(), static_cast<uint32_t>(chunk.size()));
    }
};

struct Stream {
    std::vector<Bytes> packets;
    Bytes bytes;
    void add(Bytes p) {
        // Append first, then move: after the move p no longer holds the bytes.
        bytes.insert(bytes.end(), p.begin(), p.end());
        packets.push_back(std::move(p));
    }
};

// Header-only, small, large (grows the buffer), then small ones reusing it.
Stream mixedStream() {
    Stream s;
    s.add(packet(6, 1));
    s.add(packet(15, 2));
    s.add(packet(7, 3));
    s.add(packet(5000, 4));
    s.add(packet(40, 5));
    s.add(packet(6, 6));
    s.add(packet(301, 7));
    return s;
}

// The cuts must be ascending, without duplicates and strictly inside the stream, or a chunk would
// be empty or have reversed iterators. A failed ASSERT leaves just this helper, so callers still
// compare the packets themselves.
void feedInChunks(Recorder& r, const Bytes& bytes, const std::vector<size_t>& cuts) {
    size_t from = 0;
    for (size_t cut : cuts) {
        ASSERT_TRUE(r.push(Bytes(bytes.begin() + from, bytes.begin() + cut)));
        from = cut;
    }
    ASSERT_TRUE(r.push(Bytes(bytes.begin() + from, bytes.end())));
}

TEST(BuffToPackage, EveryUniformChunkSizeGivesTheSamePackets) {
    const Stream s = mixedStream();
    // Tries each size from 1 to 64, then steps of 97 up to 5302 of the stream's 5375 bytes.
    for (size_t size = 1; size <= s.bytes.size(); size += (size < 64 ? 1 : 97)) {
        Recorder r;
        std::vector<size_t> cuts;
        for (size_t c = size; c < s.bytes.size(); c += size) cuts.push_back(c);
        feedInChunks(r, s.bytes, cuts);
        ASSERT_EQ(r.packets, s.packets) << "chunk size " << size;
        EXPECT_EQ(r.headerCalls, static_cast<int>(s.packets.size())) << "chunk size " << size;
        EXPECT_EQ(r.reassembler.RemainLength(), 0u);
    }
}

TEST(BuffToPackage, RandomSplitsGiveTheSamePackets) {
    const Stream s = mixedStream();
    // The fixed seed lets a failing round be repeated with the same standard library.
    std::mt19937 rng(20240501);
    for (int round = 0; round < 500; ++round) {
        std::uniform_int_distribution<size_t> pick(1, s.bytes.size() - 1);
        std::vector<size_t> cuts(rng() % 40);
        for (auto& c : cuts) c = pick(rng);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        Recorder r;
        feedInChunks(r, s.bytes, cuts);
        ASSERT_EQ(r.packets, s.packets) << "round " << round;
    }
}

TEST(BuffToPackage, EveryPossibleChunkingOfAShortStream) {
    Stream s;
    s.add(packet(6, 1));
    s.add(packet(7, 2));
    s.add(packet(6, 3));
    const size_t gaps = s.bytes.size() - 1;  // 18 places to cut: 2^18 chunkings
    for (uint32_t mask = 0; mask < (1u << gaps); ++mask) {
        Recorder r;
        std::vector<size_t> cuts;
        // Bit g cuts after byte g + 1: mask 0 sends the stream whole, and mask 32 (bit 5) cuts it
        // at 6, right behind the first packet.
        for (size_t g = 0; g < gaps; ++g)
            if (mask & (1u << g)) cuts.push_back(g + 1);
        feedInChunks(r, s.bytes, cuts);
        if (r.packets != s.packets) FAIL() << "chunking mask " << mask;
    }
}

TEST(BuffToPackage, HeaderSplitOverThreeChunksIsAskedOnce) {
    Recorder r;
    const Bytes p = packet(10, 9);
    EXPECT_TRUE(r.push({p[0], p[1]}));
    EXPECT_TRUE(r.push({p[2], p[3]}));
    EXPECT_EQ(r.headerCalls, 0);
    // The sixth byte completes the header, so the length is asked for here, before a body byte has
    // come.
    EXPECT_TRUE(r.push({p[4], p[5]}));
    EXPECT_EQ(r.headerCalls, 1);
    EXPECT_TRUE(r.push(Bytes(p.begin() + 6, p.end())));
    ASSERT_EQ(r.packets.size(), 1u);
    EXPECT_EQ(r.packets[0], p);
}

TEST(BuffToPackage, OneChunkWithThreePacketsAndTheStartOfAFourth) {
    Recorder r;
    Stream s;
    s.add(packet(9, 1));
    s.add(packet(6, 2));
    s.add(packet(12, 3));
    const Bytes next = packet(20, 4);
    Bytes chunk = s.bytes;
    // 27 bytes of whole packets and 4 of the next make 31. Four bytes are too few for a header,
    // hence three header calls and 4 bytes held.
    chunk.insert(chunk.end(), next.begin(), next.begin() + 4);
    EXPECT_TRUE(r.push(chunk));
    EXPECT_EQ(r.packets, s.packets);
    EXPECT_EQ(r.reassembler.RemainLength(), 4u);
    EXPECT_EQ(r.headerCalls, 3);
    EXPECT_TRUE(r.push(Bytes(next.begin() + 4, next.end())));
    ASSERT_EQ(r.packets.size(), 4u);
    EXPECT_EQ(r.packets[3], next);
}

TEST(BuffToPackage, RefusedHeaderTakesNothingAndKeepsWhatWasHeld) {
    struct Refusal {
        const char* name;
        Bytes header;
    };
    // The first two make protocolHeader return 0. The third returns 5, below the header length of
    // 6, and is refused by the reassembler itself.
    const Refusal cases[] = {
        {"wrong tag", {0x12, 0x34, 20, 0, 0, 0}},
        {"length 0", {0xF0, 0xF0, 0, 0, 0, 0}},
        {"shorter than the header", {0xF0, 0xF0, 5, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Recorder r;
        const Bytes good = packet(8, 1);
        Bytes chunk = good;
        chunk.insert(chunk.end(), c.header.begin(), c.header.begin() + 3);
        EXPECT_TRUE(r.push(chunk)) << c.name;  // the first packet, then 3 bytes held
        EXPECT_EQ(r.reassembler.RemainLength(), 3u) << c.name;
        // These three bytes complete a header that is refused: they are not kept, so the held
        // count stays at 3 and does not become 6.
        EXPECT_FALSE(r.push(Bytes(c.header.begin() + 3, c.header.end()))) << c.name;
        EXPECT_EQ(r.packets.size(), 1u) << c.name;
        EXPECT_EQ(r.reassembler.RemainLength(), 3u) << c.name;
        // After a reset the stream starts clean.
        r.reassembler.Reset();
        EXPECT_TRUE(r.push(good));
        EXPECT_EQ(r.packets.size(), 2u) << c.name;
    }
}

TEST(BuffToPackage, WithoutAHeaderCallbackEveryHeaderIsRefused) {
    TBuffToPackage r(6, nullptr);
    const Bytes p = packet(8, 1);
    // Five bytes are merely held; the next push completes the header and fails, as nothing can
    // supply a length.
    EXPECT_TRUE(r.PushBuff(p.data(), 5));
    EXPECT_FALSE(r.PushBuff(p.data() + 5, 3));
}

TEST(BuffToPackage, AFailingFinishHandlerLosesOnlyItsPacket) {
    Recorder r;
    int calls = 0;
    r.reassembler.SetOnFinishPack([&](TBuffToPackage&, const uint8_t* b, uint32_t n, void*) {
        // The throw must stay inside PushBuff: the push below still returns true, and the third
        // packet is delivered after the lost second.
        if (++calls == 2) throw std::runtime_error("handler fault");
        r.packets.emplace_back(b, b + n);
    });
    Stream s;
    s.add(packet(9, 1));
    s.add(packet(10, 2));
    s.add(packet(11, 3));
    EXPECT_TRUE(r.push(s.bytes));
    ASSERT_EQ(r.packets.size(), 2u);
    EXPECT_EQ(r.packets[0], s.packets[0]);
    EXPECT_EQ(r.packets[1], s.packets[2]);
}

TEST(BuffToPackage, BufferGrowsForLongerPacketsAndIsReused) {
    Recorder r;
    EXPECT_TRUE(r.push(packet(100, 1)));
    EXPECT_GE(r.reassembler.BufferCapacity(), 100u);
    EXPECT_TRUE(r.push(packet(70000, 2)));
    const size_t grown = r.reassembler.BufferCapacity();
    EXPECT_GE(grown, 70000u);
    EXPECT_TRUE(r.push(packet(50, 3)));
    EXPECT_TRUE(r.push(packet(60000, 4)));
    // 60000 bytes fit in the buffer grown for 70000, and the 50-byte packet in between must not
    // have shrunk it.
    EXPECT_EQ(r.reassembler.BufferCapacity(), grown);
    ASSERT_EQ(r.packets.size(), 4u);
    EXPECT_EQ(r.packets[1], packet(70000, 2));
    EXPECT_EQ(r.packets[3], packet(60000, 4));
}

TEST(BuffToPackage, AHugeClaimedLengthCostsOnlyWhatArrives) {
    Recorder r;
    Bytes head = {0xF0, 0xF0, 0xF0, 0xFF, 0xFF, 0xFF};  // claims about 4 GB
    head.resize(4096, 0x55);
    EXPECT_TRUE(r.push(head));
    EXPECT_EQ(r.reassembler.PackageLength(), 0xFFFFFFF0u);
    // Only 4096 bytes have arrived, so the capacity must follow those and stay below 1 MiB instead
    // of being reserved from the claimed length.
    EXPECT_LT(r.reassembler.BufferCapacity(), 1u << 20);
    EXPECT_TRUE(r.packets.empty());
}

TEST(BuffToPackage, HeaderLengthZeroIsRefused) {
    EXPECT_THROW(TBuffToPackage(0, nullptr), std::invalid_argument);
}

}  // namespace
