/*
 * Turns a body into a sendable packet and a received packet back into clear bytes. CmdHeader fills
 * the 15-byte head, computes the check value, then enciphers and tries the zlib wrapper as route
 * and options ask; Compress calls CmdHeader again for the wrapper's own head, with both flags
 * removed so that the recursion ends there. DecodePackage goes the other way: bounds checks,
 * inflating, deciphering. The cipher key is shared by the process under a lock, while the zlib
 * streams and the wrapper buffer belong to each thread.
 */
#include "JMW_Protocol_V2.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "MemRW.h"
#include "RC4.h"

namespace {

std::mutex g_keyLock;
std::string g_packageKey(C_DEFAULT_PACKAGE_KEY);

constexpr uint32_t kWrapperOverhead = C_PACKAGE_HEAD_SIZE + sizeof(TjmwCompressPackage) + 1;  // + pad byte

// Deflate never shrinks data by more than about 1032:1; an OriginalLength beyond that bound is a lie.
constexpr uint64_t kMaxInflateRatio = 1032;

// One zlib stream of each kind per thread, reset for every packet: setting one up allocates
// about 270 KB, which per packet costs more than compressing a small one.
struct DeflateStream {
    // zs must stay declared before ready: members are initialised in declaration order, and the
    // initialiser of ready hands zs to deflateInit.
    z_stream zs{};
    bool ready = deflateInit(&zs, Z_DEFAULT_COMPRESSION) == Z_OK;
    ~DeflateStream() {
        if (ready) deflateEnd(&zs);
    }
};
struct InflateStream {
    z_stream zs{};
    bool ready = inflateInit(&zs) == Z_OK;
    ~InflateStream() {
        if (ready) inflateEnd(&zs);
    }
};
thread_local DeflateStream t_deflate;
thread_local InflateStream t_inflate;
// Grows to the largest packet its thread has tried to compress and is not shrunk again; CmdHeader
// copies the result out before the next packet reuses it.
thread_local std::vector<uint8_t> t_wrapper;

// The zlib format of the default level, as compress2 makes it, into at most Room bytes.
bool deflateInto(const uint8_t* In, uint32_t InSize, uint8_t* Out, uint32_t Room, uint32_t& OutLen) {
    if (!t_deflate.ready || deflateReset(&t_deflate.zs) != Z_OK) return false;
    z_stream& zs = t_deflate.zs;
    zs.next_in = const_cast<Bytef*>(In);
    zs.avail_in = InSize;
    zs.next_out = Out;
    zs.avail_out = Room;
    // With Z_FINISH, running out of room gives Z_OK instead of Z_STREAM_END, so data that do not
    // fit are reported as a failure, never cut short.
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) return false;
    OutLen = static_cast<uint32_t>(zs.total_out);
    return true;
}

// The stream returned is the thread's only one, so a second call discards whatever an unfinished
// inflate still had in it.
z_stream* freshInflate() {
    if (!t_inflate.ready || inflateReset(&t_inflate.zs) != Z_OK) return nullptr;
    return &t_inflate.zs;
}

// Both numbers are passed as unsigned long long, so fmt may use only ll conversions, at most two;
// a format with fewer simply ignores the rest.
[[noreturn]] void refuse(const char* fmt, unsigned long long a = 0, unsigned long long b = 0) {
    char msg[160];
    std::snprintf(msg, sizeof msg, fmt, a, b);
    throw EWireError(msg);
}

}  // namespace

// Command 104 with tag 1 gives 104 * 256 + 1 = 26625, hence "00006801". The largest value,
// 00FFFFFF, still fits the eight digits.
std::string TjmwCmdHeader::HashCode() const {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(CmdID) * 256u + CmdTag);
    return text;
}

void SetPackageKey(std::string_view Key) {
    if (Key.empty() || Key.front() == '\0') throw std::invalid_argument("the packet key must not be empty");
    std::lock_guard lock(g_keyLock);
    g_packageKey.assign(Key);
}

// Returns a copy, so the cipher can run outside the lock and a concurrent SetPackageKey cannot
// change the string under it.
std::string GetPackageKey() {
    std::lock_guard lock(g_keyLock);
    return g_packageKey;
}

void TjmwPackCommon::Header(uint8_t* Packet, uint32_t Length) {
    WriteLongWordToBuffer(Packet, Length, WriteWordToBuffer(Packet, C_TAG_PACKAGE, 0));
}

// Cmd.CheckResult is ignored; the check value is computed afresh from the three command fields.
uint32_t TjmwPackCommon::CmdHeader(uint8_t* Packet, const TjmwCmdHeader& Cmd, uint32_t DataLength,
                                   TjmwPackageOptions Options) {
    return CmdHeader(Packet, Cmd.CmdType, Cmd.CmdID, Cmd.CmdTag, DataLength, Options);
}

uint32_t TjmwPackCommon::CmdHeader(uint8_t* Packet, uint8_t CmdType, uint16_t CmdID, uint8_t CmdTag,
                                   uint32_t DataLength, TjmwPackageOptions Options) {
    auto* head = reinterpret_cast<TjmwFullHead*>(Packet);
    head->CmdType = CmdType;
    head->CmdID = CmdID;
    head->CmdTag = CmdTag;
    // Has to come before the cipher, because the check value at offset 7 is itself part of the
    // enciphered range.
    head->CalcCheckResult();
    head->Header.DataOptions = Options;

    // A route-2 packet that may be compressed is never enciphered: the wrapper goes in clear.
    if (CmdType == TCmdType::ToClient && Options.Compare(TjmwPackageOptions::COMPRESS)) {
        head->Header.DataOptions = Options - TjmwPackageOptions::ENCRYPT;
    } else if (Options.Compare(TjmwPackageOptions::ENCRYPT)) {
        // The first 7 bytes stay clear so that a receiver can read length and options before
        // deciphering. A 100-byte body gives 108 enciphered bytes: 8 of the head and the body.
        DoRC4(Packet + 7, DataLength + 8, GetPackageKey());
    }

    const uint32_t total = DataLength + C_PACKAGE_HEAD_SIZE;
    // Must precede Compress, which packs the whole packet, head included; DecodePackage checks
    // this Length after inflating.
    Header(Packet, total);

    // When compression fails or does not pay, the packet goes out as it stands, with COMPRESS
    // still set in its options. The flag therefore allows a wrapper but does not announce one.
    if (CmdType != TCmdType::FromClient && Options.Compare(TjmwPackageOptions::COMPRESS)) {
        if (t_wrapper.size() < total) t_wrapper.resize(total);
        uint32_t outLen = 0;
        if (Compress(Packet, total, t_wrapper.data(), total, outLen, Options)) {
            std::memcpy(Packet, t_wrapper.data(), outLen);
            return outLen;
        }
    }
    return total;
}

bool TjmwPackCommon::Compress(const uint8_t* InBuffer, uint32_t InSize, uint8_t* OutBuffer,
                              uint32_t OutBufferSize, uint32_t& OutLen, TjmwPackageOptions Options) {
    // Worth it only when the zlib data C satisfy C + 63 < InSize; room for at most that much.
    if (InSize <= 64 || OutBufferSize <= kWrapperOverhead) return false;
    // For InSize 1000 with an equally large output buffer, room is min(936, 976) = 936. The
    // wrapper then takes at most 936 + 24 = 960 bytes, so CmdHeader can copy it back over the
    // original packet.
    const uint32_t room = std::min(InSize - 64, OutBufferSize - kWrapperOverhead);
    uint8_t* data = OutBuffer + C_PACKAGE_HEAD_SIZE + sizeof(TjmwCompressPackage);
    uint32_t C = 0;
    if (!deflateInto(InBuffer, InSize, data, room, C) || C + 63 >= InSize) return false;

    int32_t pos = WriteLongWordToBuffer(OutBuffer, InSize, C_PACKAGE_HEAD_SIZE);
    WriteLongWordToBuffer(OutBuffer, C, pos);
    OutBuffer[C_PACKAGE_HEAD_SIZE + sizeof(TjmwCompressPackage) + C] = 0;  // the pad byte carries nothing
    // The wrapper is read in clear by every receiver, so neither flag goes with it.
    OutLen =
        CmdHeader(OutBuffer, TCmdType::ToClient, TCmdID::Compress, 0, C + sizeof(TjmwCompressPackage) + 1,
                  Options - TjmwPackageOptions::COMPRESS - TjmwPackageOptions::ENCRYPT);
    return true;
}

bool TjmwCompressPackage::Decompress(const uint8_t* Body, uint32_t BodyLen, uint8_t* Dest, uint32_t DestLen,
                                     uint32_t& OutLen) {
    // On success OutLen may still be below OriginalLength, when the stream ends early; a caller
    // that needs the exact size has to compare the two.
    OutLen = 0;
    if (BodyLen < sizeof(TjmwCompressPackage)) return false;
    TjmwCompressPackage fields;
    std::memcpy(&fields, Body, sizeof fields);
    // The subtraction cannot wrap after the size check above. Bytes behind the zlib data, such as
    // the pad byte, are tolerated.
    if (fields.CompressDataLength > BodyLen - sizeof(TjmwCompressPackage)) return false;
    if (DestLen < fields.OriginalLength) return false;

    z_stream* stream = freshInflate();
    if (!stream) return false;
    z_stream& zs = *stream;
    zs.next_in = const_cast<Bytef*>(Body + sizeof(TjmwCompressPackage));
    zs.avail_in = fields.CompressDataLength;
    zs.next_out = Dest;
    zs.avail_out = fields.OriginalLength;
    int rc = inflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END && zs.avail_out == 0) {
        // The buffer is full but the stream goes on: is there more data than announced?
        uint8_t probe;
        zs.next_out = &probe;
        zs.avail_out = 1;
        rc = inflate(&zs, Z_FINISH);
        // Once the probe byte is written, even a proper stream end is a failure: 101 bytes
        // announced as 100 would otherwise succeed with the last one missing from Dest.
        if (zs.avail_out == 0) rc = Z_DATA_ERROR;
    }
    OutLen = static_cast<uint32_t>(zs.total_out);
    return rc == Z_STREAM_END;
}

namespace {

// Inflates Len bytes of zlib data into Out, which grows with what actually comes out (a claimed
// size costs nothing by itself) and never beyond Limit bytes. False when zlib fails or the data
// inflate to more than Limit bytes.
bool inflateGrowing(const uint8_t* Src, uint32_t Len, uint32_t Limit, std::vector<uint8_t>& Out) {
    Out.clear();
    z_stream* stream = freshInflate();
    if (!stream) return false;
    z_stream& zs = *stream;
    zs.next_in = const_cast<Bytef*>(Src);
    zs.avail_in = Len;
    size_t have = 0;
    int rc = Z_OK;
    // Only Z_OK goes round again. Truncated input ends the loop too: once nothing is left to read,
    // inflate makes no progress and returns Z_BUF_ERROR.
    while (rc == Z_OK) {
        if (have == Out.size()) {
            if (Out.size() > Limit) break;  // one byte past the limit: longer than announced
            size_t grown = std::max<size_t>(4096, Out.size() * 2);
            // The extra byte exposes data longer than Limit. With Limit 5000 the buffer goes from
            // 4096 to 5001 bytes; a filled last byte means refusal. The sum is taken in size_t
            // since Limit may be UINT32_MAX.
            Out.resize(std::min<size_t>(grown, size_t{Limit} + 1));
        }
        // Set anew each round, because resize may have moved the buffer.
        zs.next_out = Out.data() + have;
        zs.avail_out = static_cast<uInt>(Out.size() - have);
        rc = inflate(&zs, Z_NO_FLUSH);
        have = Out.size() - zs.avail_out;
        if (rc == Z_BUF_ERROR && zs.avail_out > 0) break;  // input used up before the stream's end
    }
    if (have < Out.size()) Out.resize(have);
    return rc == Z_STREAM_END && have <= Limit;
}

}  // namespace

void DecodePackage(const uint8_t* Packet, uint32_t Len, std::vector<uint8_t>& Decoded, uint32_t MaxInflated) {
    // Packet must not point into Decoded, which is cleared or overwritten while Packet is still
    // being read. After an exception Decoded may hold partial data.
    if (Len < C_PACKAGE_HEAD_SIZE) refuse("short packet: %llu bytes, a header needs 15", Len);
    TjmwFullHead head;
    std::memcpy(&head, Packet, sizeof head);
    if (head.Header.PackageTag != C_TAG_PACKAGE)
        refuse("packet tag %04llX is not F0F0", head.Header.PackageTag);
    if (head.Header.Length < C_PACKAGE_HEAD_SIZE || head.Header.Length > Len)
        refuse("packet length %llu does not fit the %llu bytes at hand", head.Header.Length, Len);

    // The command number decides, not the COMPRESS option, which packets sent without a wrapper
    // may carry as well.
    if (head.CmdID == TCmdID::Compress) {
        const uint8_t* body = Packet + C_PACKAGE_HEAD_SIZE;
        const uint32_t bodyLen = head.Header.Length - C_PACKAGE_HEAD_SIZE;
        if (bodyLen < sizeof(TjmwCompressPackage))
            refuse("short compression wrapper: %llu body bytes", bodyLen);
        TjmwCompressPackage fields;
        std::memcpy(&fields, body, sizeof fields);
        if (fields.CompressDataLength > bodyLen - sizeof(TjmwCompressPackage))
            refuse("compression wrapper claims %llu bytes of data in a %llu-byte body",
                   fields.CompressDataLength, bodyLen);
        if (fields.OriginalLength > MaxInflated)
            refuse("compression wrapper announces %llu bytes, more than the %llu a packet may have here",
                   fields.OriginalLength, MaxInflated);
        // Ten bytes of data may announce up to 10 * 1032 + 64 = 10384. The product needs 64 bits,
        // as it passes the 32-bit range above 4,161,790 bytes of data.
        if (uint64_t{fields.OriginalLength} > uint64_t{fields.CompressDataLength} * kMaxInflateRatio + 64)
            refuse("compression wrapper announces %llu bytes from %llu bytes of data", fields.OriginalLength,
                   fields.CompressDataLength);
        if (!inflateGrowing(body + sizeof(TjmwCompressPackage), fields.CompressDataLength,
                            fields.OriginalLength, Decoded))
            refuse("compression wrapper does not inflate to its %llu bytes", fields.OriginalLength);
        const auto outLen = static_cast<uint32_t>(Decoded.size());
        if (outLen < C_PACKAGE_HEAD_SIZE)
            refuse("inflated packet of %llu bytes is shorter than a header", outLen);
        // From here head describes the inner packet, so its options, not the wrapper's, decide
        // about deciphering.
        std::memcpy(&head, Decoded.data(), sizeof head);
        if (head.Header.Length < C_PACKAGE_HEAD_SIZE || head.Header.Length > outLen)
            refuse("inflated packet length %llu does not fit its %llu bytes", head.Header.Length, outLen);
        Decoded.resize(head.Header.Length);
    } else {
        Decoded.assign(Packet, Packet + head.Header.Length);
    }

    if (head.Header.DataOptions.Compare(TjmwPackageOptions::ENCRYPT)) {
        // The same range CmdHeader enciphers, from offset 7 to the end. It relies on Decoded being
        // cut to exactly Length bytes.
        DoRC4(Decoded.data() + 7, Decoded.size() - 7, GetPackageKey());
        auto* decodedHead = reinterpret_cast<TjmwFullHead*>(Decoded.data());
        // RC4 is its own inverse, so a flag left set would invite a second pass that scrambles the
        // packet again.
        decodedHead->Header.DataOptions = decodedHead->Header.DataOptions - TjmwPackageOptions::ENCRYPT;
    }
}
