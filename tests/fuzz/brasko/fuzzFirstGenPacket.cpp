// First-generation packets: the input is cut into chunks (sizes from its first bytes) and pushed
// through the reassembler with the first generation's header rule; every packet it delivers
// must be as long as its header says, and is then read as the plug-in reads it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "BuffToPackage.h"
#include "CodeTableFile_V1.h"
#include "JMWProtocol_V1_Packets.h"

namespace {

void readPacket(const uint8_t* b, uint32_t n) {
    if (ReadPacketLength_V1(b, n) != n) std::abort();
    try {
        const TW_Reply r = ReadAckPacket(b, n);
        if (r.Kind == C_TW_ACK_DATA) {
            if (r.Text + r.TextLen != b + n) std::abort();
            (void)BuildCodeTableFile(DecodeReplyText(reinterpret_cast<const char*>(r.Text), r.TextLen));
        }
    } catch (const EWireError&) {
    }
    // The little field readers over the whole packet, at every width.
    for (int width = 1; width < 12; ++width) {
        int32_t pos = 0;
        try {
            while (true) {
                (void)ReadNetString(b, n, width, pos);
                (void)ReadNetWord(b, n, pos);
                (void)ReadNetDouble(b, n, pos);
            }
        } catch (const EWireError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // Four chunk sizes, used in turn; 0 stands for 256.
    const uint8_t sizes[4] = {data[0], data[1], data[2], data[3]};
    data += 4;
    size -= 4;

    // The header callback alone, on whatever the input starts with.
    (void)ReadPacketLength_V1(data, static_cast<uint32_t>(size));
    (void)GetAckPacketType(data, static_cast<uint32_t>(size));

    TBuffToPackage r(C_TW_HEADER_SIZE, nullptr);
    r.SetOnProcessPackageHeader(
        [](TBuffToPackage& s, const uint8_t* p, void*) { return ReadPacketLength_V1(p, s.HeadLen()); });
    r.SetOnFinishPack([](TBuffToPackage&, const uint8_t* b, uint32_t n, void*) { readPacket(b, n); });
    for (size_t at = 0, turn = 0; at < size; ++turn) {
        const size_t chunk = std::min<size_t>(sizes[turn % 4] ? sizes[turn % 4] : 256, size - at);
        // A refused header drops what is held; the rest of the input is read as a new stream.
        if (!r.PushBuff(data + at, static_cast<uint32_t>(chunk))) r.Reset();
        at += chunk;
    }
    return 0;
}
