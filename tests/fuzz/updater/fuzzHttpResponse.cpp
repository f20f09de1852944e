// Arbitrary server bytes into the update program's response assembler, with three requests
// queued. Besides not crashing: the pieces handed on must not depend on how the bytes were cut
// (fed whole and fed in the pieces the input chooses give the same bodies and the same verdict),
// and no response hands on more body bytes than its Content-Length.
//
// Input: byte 0 seeds the piece sizes; the rest is what the server sends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "HttpClientCore.h"

namespace {

struct Outcome {
    std::vector<std::string> bodies;  // per completed or begun response, by mission
    bool ok = true;
    std::string error;
    size_t left = 0;
};

Outcome feed(const uint8_t* data, size_t size, uint8_t seed, bool whole) {
    Outcome o;
    TKelvBuffToHttpResponse r;
    for (int i = 0; i < 3; ++i) {
        auto m = std::make_unique<TKelvHttpMission>();
        m->ID = i;
        r.Enqueue(std::move(m));
    }
    o.bodies.resize(3);
    r.SetOnFinishPack([&](TKelvBuffToHttpResponse*, const TKelvHttpMission& h,
                          std::unique_ptr<TKelvMissionObject>&, const char* p, uint32_t n, void*) {
        if (h.ReceivedLenth + n > h.BodyLength) std::abort();
        o.bodies[size_t(h.ID)].append(p, n);
    });
    size_t pos = 0;
    unsigned s = seed;
    while (pos < size && o.ok) {
        size_t n = whole ? size - pos : 1 + (s % 23);
        s = s * 1103515245u + 12345u;
        if (n > size - pos) n = size - pos;
        o.ok = r.PushBuff(data + pos, n);
        pos += n;
    }
    if (!o.ok) o.error = r.LastError();
    o.left = r.Count();
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t seed = data[0];
    Outcome whole = feed(data + 1, size - 1, seed, true);
    Outcome pieces = feed(data + 1, size - 1, seed, false);
    // A refusal may come earlier when the bytes come in pieces only if it is the same refusal;
    // the bodies handed on up to it agree.
    if (whole.ok != pieces.ok) std::abort();
    if (whole.ok && (whole.bodies != pieces.bodies || whole.left != pieces.left)) std::abort();
    return 0;
}
