// The wire's hot paths, each beside its outside reference in the same run.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "BuffToPackage.h"
#include "JMW_Protocol_V2.h"
#include "RC4.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A fixed seed makes mt19937 give the same bytes on every run, so timings of different runs
// compare; each byte is the low 8 bits of one draw.
Bytes randomBytes(size_t n, uint32_t seed = 1) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// Quote-like data: 126-byte quote records (code, then 29 prices and volumes near each other),
// as the full-quote replies carry them.
Bytes quoteLikeBody(size_t n) {
    // The last record is cut to what is left: n = 4096 holds 32 whole records (4032 bytes) and the
    // first 64 bytes of a 33rd.
    Bytes b(n);
    std::mt19937 rng(3);
    for (size_t at = 0; at < n; at += 126) {
        char rec[126] = {};
        // Writes six digits and a NUL; the bytes up to offset 10 stay zero, and 10 + 4 * 29 = 126
        // fills the record exactly.
        std::snprintf(rec, 11, "%06u", 600000u + static_cast<unsigned>(at / 126));
        const float base = 5.0f + static_cast<float>(rng() % 2000) / 100.0f;
        for (int f = 0; f < 29; ++f) {
            // Odd fields are volumes from 0 to 99999, even ones prices at most 0.49 above the
            // record's base, so neighbouring prices share leading bytes and the data compresses.
            float v =
                f % 2 ? static_cast<float>(rng() % 100000) : base + static_cast<float>(rng() % 50) / 100.0f;
            // Copied bytewise because offset 10 + 4 * f is never a multiple of 4.
            std::memcpy(rec + 10 + 4 * f, &v, 4);
        }
        std::memcpy(b.data() + at, rec, std::min<size_t>(126, n - at));
    }
    return b;
}

// --- cipher: a fresh key schedule per packet, as every packet is enciphered on its own.

void BM_Cipher_Ours(benchmark::State& state) {
    Bytes buf = randomBytes(state.range(0));
    for (auto _ : state) {
        // Works in place, so each round enciphers the result of the round before; RC4 does the
        // same steps whatever the bytes are, so this does not sway the time.
        DoRC4(buf.data(), buf.size(), "ZqWop");
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// At 8 bytes the 256-step key setup outweighs the data; at 65536 the per-byte work does.
BENCHMARK(BM_Cipher_Ours)->Arg(8)->Arg(256)->Arg(4096)->Arg(65536);

void BM_Cipher_OpenSslRC4(benchmark::State& state) {
    Bytes buf = randomBytes(state.range(0));
    for (auto _ : state) {
        // Key setup stays inside the loop, since DoRC4 also starts from the key text on each call.
        RC4_KEY key;
        // The length 5 leaves out the literal's closing NUL, which would otherwise become part of
        // the key.
        RC4_set_key(&key, 5, reinterpret_cast<const unsigned char*>("ZqWop"));
        RC4(&key, buf.size(), buf.data(), buf.data());
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Cipher_OpenSslRC4)->Arg(8)->Arg(256)->Arg(4096)->Arg(65536);

// --- compression wrapper: finishing a compressible route-2 packet, and decoding it.

void BM_Wrapper_OursFinish(benchmark::State& state) {
    const Bytes body = quoteLikeBody(state.range(0));
    // CmdHeader expects the body 15 bytes into the buffer, with the header's room in front of it.
    Bytes buf(body.size() + 15);
    for (auto _ : state) {
        // The finished packet replaces the body in the buffer, so each round puts the plain body
        // back first. This copy is part of the measured time.
        std::memcpy(buf.data() + 15, body.data(), body.size());
        uint32_t n = TjmwPackCommon::CmdHeader(buf.data(), 2, 102, 0, static_cast<uint32_t>(body.size()), 1);
        benchmark::DoNotOptimize(n);
    }
    // Counts the plain body, not the packed length, so the rate compares with the zlib run
    // whatever the ratio.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Wrapper_OursFinish)->Arg(4096)->Arg(262144);

void BM_Wrapper_ZlibCompress(benchmark::State& state) {
    // 15 bytes more than the body, so zlib gets as much input as the header and body together.
    Bytes in = quoteLikeBody(state.range(0) + 15);
    // compressBound is the worst case, so compress2 cannot run out of room.
    Bytes out(compressBound(in.size()));
    for (auto _ : state) {
        // compress2 reads n as the room available and overwrites it with the length produced, so
        // it is set anew each round.
        uLongf n = out.size();
        compress2(out.data(), &n, in.data(), in.size(), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Wrapper_ZlibCompress)->Arg(4096)->Arg(262144);

Bytes wrapperOf(size_t bodySize) {
    const Bytes body = quoteLikeBody(bodySize);
    Bytes buf(body.size() + 15);
    std::memcpy(buf.data() + 15, body.data(), body.size());
    // CmdHeader returns the finished packet's length; the buffer is trimmed to it, so that size()
    // is the packet's true size for the decoders.
    buf.resize(TjmwPackCommon::CmdHeader(buf.data(), 2, 102, 0, static_cast<uint32_t>(body.size()), 1));
    return buf;
}

void BM_Wrapper_OursDecode(benchmark::State& state) {
    const Bytes w = wrapperOf(state.range(0));
    // Lives outside the loop so that memory it has once gained can serve later rounds.
    Bytes out;
    for (auto _ : state) {
        DecodePackage(w.data(), static_cast<uint32_t>(w.size()), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Wrapper_OursDecode)->Arg(4096)->Arg(262144);

void BM_Wrapper_ZlibUncompress(benchmark::State& state) {
    const Bytes w = wrapperOf(state.range(0));
    Bytes out(state.range(0) + 15);
    for (auto _ : state) {
        uLongf n = out.size();
        // The zlib stream runs from offset 23 to just before the last byte: 23 in front and 1
        // behind make the 24 taken off. It unpacks to the body plus 15 bytes, which is the size of
        // out.
        uncompress(out.data(), &n, w.data() + 23, w.size() - 24);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Wrapper_ZlibUncompress)->Arg(4096)->Arg(262144);

// --- reassembler: a stream of packets of mixed sizes pushed in chunks of the given size.

Bytes packetStream() {
    Bytes s;
    std::mt19937 rng(9);
    const uint32_t sizes[] = {15, 70, 300, 1200, 4096, 40000};
    // Stops after the packet that reaches 1 MiB, so the stream ends on a packet boundary and can
    // be pushed again and again without leaving a partial packet between rounds.
    while (s.size() < (1u << 20)) {
        uint32_t len = sizes[rng() % 6];
        size_t at = s.size();
        s.resize(at + len, 0x5A);
        s[at] = s[at + 1] = 0xF0;
        // The length counts the whole packet, these first six bytes included. It is written after
        // the resize, which may have moved the buffer.
        std::memcpy(&s[at + 2], &len, 4);
    }
    return s;
}

void BM_Reassembler_Ours(benchmark::State& state) {
    const Bytes stream = packetStream();
    const size_t chunk = state.range(0);
    // The 6 matches what the header callback reads: two mark bytes and the four-byte length.
    TBuffToPackage r(6, nullptr);
    // Gives the packet's full length, or 0 when the marks are missing or the length is below 15,
    // the smallest packet in the stream.
    r.SetOnProcessPackageHeader([](TBuffToPackage&, const uint8_t* p, void*) -> uint32_t {
        uint32_t len;
        std::memcpy(&len, p + 2, 4);
        return p[0] == 0xF0 && p[1] == 0xF0 && len >= 15 ? len : 0;
    });
    size_t packets = 0;
    r.SetOnFinishPack([&](TBuffToPackage&, const uint8_t*, uint32_t, void*) { ++packets; });
    for (auto _ : state) {
        for (size_t at = 0; at < stream.size(); at += chunk)
            r.PushBuff(stream.data() + at, static_cast<uint32_t>(std::min(chunk, stream.size() - at)));
    }
    benchmark::DoNotOptimize(packets);
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(BM_Reassembler_Ours)->Arg(1460)->Arg(65536);

// The copy every byte goes through anyway.
void BM_Reassembler_Memcpy(benchmark::State& state) {
    const Bytes stream = packetStream();
    const size_t chunk = state.range(0);
    // 65536 bytes is also the largest chunk registered below; a larger Arg needs a larger buffer
    // here.
    Bytes dest(1 << 16);
    for (auto _ : state) {
        for (size_t at = 0; at < stream.size(); at += chunk) {
            size_t n = std::min(chunk, stream.size() - at);
            std::memcpy(dest.data(), stream.data() + at, n);
            // Makes the compiler treat the copied bytes as read; otherwise it could drop copies
            // that the next chunk overwrites.
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(BM_Reassembler_Memcpy)->Arg(1460)->Arg(65536);

}  // namespace
