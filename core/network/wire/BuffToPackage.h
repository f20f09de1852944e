#pragma once
// Cuts a TCP byte stream into whole packets. It knows no packet format: the header callback
// reads a packet's whole length from its first FHeadLen bytes, the finish callback receives
// each complete packet.
#include <cstdint>
#include <functional>
#include <vector>

class TBuffToPackage {
public:
    // Whole packet length, header included, from the first FHeadLen bytes at P; 0 refuses.
    using TProcessPackageHeaderEvent =
        std::function<uint32_t(TBuffToPackage& Sender, const uint8_t* P, void* AData)>;
    // One complete packet; Buffer is the reassembler's own and valid only during the call.
    using TFinishPackEvent =
        std::function<void(TBuffToPackage& Sender, const uint8_t* Buffer, uint32_t BufferLen, void* AData)>;

    // AHeaderMinLength must be at least 1.
    TBuffToPackage(uint32_t AHeaderMinLength, void* AData);

    // Consumes one received chunk. False when a header was refused (nothing of the chunk is
    // taken then; the bytes held before it stay held) or when the buffer could not grow.
    bool PushBuff(const void* Buffer, uint32_t BufferLen);
    // Forgets any partial packet, e.g. when a new connection starts.
    void Reset();

    void SetOnFinishPack(TFinishPackEvent Event) { FOnFinishPack = std::move(Event); }
    void SetOnProcessPackageHeader(TProcessPackageHeaderEvent Event) {
        FOnProcessPackageHeader = std::move(Event);
    }

    uint32_t HeadLen() const { return FHeadLen; }
    // Bytes of the current packet held so far, and its length once the header is read.
    uint32_t RemainLength() const { return FRemainLength; }
    uint32_t PackageLength() const { return FPackageLength; }
    // Room of the assembly buffer; it grows with what arrives and is never shrunk.
    size_t BufferCapacity() const { return tmpBuff.size(); }

private:
    void ensureRoom(uint64_t needed);

    uint32_t FHeadLen;
    void* FData;
    std::vector<uint8_t> tmpBuff;
    uint32_t FRemainLength = 0;
    uint32_t FPackageLength = 0;
    TFinishPackEvent FOnFinishPack;
    TProcessPackageHeaderEvent FOnProcessPackageHeader;
};
