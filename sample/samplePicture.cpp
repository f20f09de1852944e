#include "samplePicture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace sample {

namespace {

// The usual luminance DC table (ITU T.81, K.3): code lengths 1..16 and the categories 0..11.
constexpr uint8_t kDcBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
// AC: only the end of block is ever coded, as the one code "0".
constexpr uint8_t kAcBits[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct TCode {
    uint16_t Bits = 0;
    int Length = 0;
};

// Canonical Huffman codes of the symbols 0, 1, 2, ... in table order.
std::vector<TCode> canonicalCodes(const uint8_t (&ABits)[16]) {
    std::vector<TCode> out;
    uint16_t code = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < ABits[len - 1]; ++i) out.push_back({code++, len});
        code = static_cast<uint16_t>(code << 1);
    }
    return out;
}

class TBitWriter {
public:
    explicit TBitWriter(std::string& AOut) : FOut(AOut) {}
    void put(uint32_t AValue, int ALength) {
        for (int i = ALength - 1; i >= 0; --i) {
            FByte = static_cast<uint8_t>((FByte << 1) | ((AValue >> i) & 1u));
            if (++FCount == 8) flushByte();
        }
    }
    // Pads the last byte with one bits, as the format asks.
    void finish() {
        while (FCount != 0) put(1, 1);
    }

private:
    void flushByte() {
        FOut.push_back(static_cast<char>(FByte));
        if (FByte == 0xFF) FOut.push_back('\0');  // a coded 0xFF is followed by a stuffed zero
        FByte = 0;
        FCount = 0;
    }
    std::string& FOut;
    uint8_t FByte = 0;
    int FCount = 0;
};

void word(std::string& AOut, int AValue) {
    AOut.push_back(static_cast<char>((AValue >> 8) & 0xFF));
    AOut.push_back(static_cast<char>(AValue & 0xFF));
}

void huffmanTable(std::string& AOut, int AClassAndId, const uint8_t (&ABits)[16], int ASymbols) {
    AOut += "\xFF\xC4";
    word(AOut, 2 + 1 + 16 + ASymbols);
    AOut.push_back(static_cast<char>(AClassAndId));
    for (uint8_t b : ABits) AOut.push_back(static_cast<char>(b));
    for (int s = 0; s < ASymbols; ++s) AOut.push_back(static_cast<char>(s));
}

int category(int AValue) {
    int n = 0;
    for (int v = AValue < 0 ? -AValue : AValue; v != 0; v >>= 1) ++n;
    return n;
}

}  // namespace

std::string BlockJpeg(int ABlocksWide, int ABlocksHigh, const std::function<TRgb(int, int)>& AColour) {
    if (ABlocksWide < 1 || ABlocksHigh < 1 || ABlocksWide > 1024 || ABlocksHigh > 1024)
        throw std::invalid_argument("picture size out of range");
    std::string out = "\xFF\xD8";
    // JFIF header: version 1.1, no density unit, 1:1.
    out += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    // One quantisation table of ones: the block means are kept exactly.
    out += "\xFF\xDB";
    word(out, 2 + 1 + 64);
    out.push_back('\0');
    out.append(64, '\x01');
    // Baseline frame, three components (Y, Cb, Cr) without subsampling.
    out += "\xFF\xC0";
    word(out, 8 + 3 * 3);
    out.push_back('\x08');
    word(out, ABlocksHigh * 8);
    word(out, ABlocksWide * 8);
    out.push_back('\x03');
    for (int c = 1; c <= 3; ++c) out += {static_cast<char>(c), '\x11', '\0'};
    huffmanTable(out, 0x00, kDcBits, 12);
    huffmanTable(out, 0x10, kAcBits, 1);
    out += "\xFF\xDA";
    word(out, 2 + 1 + 3 * 2 + 3);
    out.push_back('\x03');
    for (int c = 1; c <= 3; ++c) out += {static_cast<char>(c), '\0'};
    out += std::string("\x00\x3F\x00", 3);

    const std::vector<TCode> dc = canonicalCodes(kDcBits);
    const TCode eob = canonicalCodes(kAcBits).front();
    TBitWriter bits(out);
    int previous[3] = {0, 0, 0};
    for (int by = 0; by < ABlocksHigh; ++by)
        for (int bx = 0; bx < ABlocksWide; ++bx) {
            const TRgb p = AColour(bx, by);
            const double r = p.R, g = p.G, b = p.B;
            const double ycc[3] = {0.299 * r + 0.587 * g + 0.114 * b,
                                   128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b,
                                   128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b};
            for (int c = 0; c < 3; ++c) {
                // The DC coefficient of a flat block is eight times its level around 128.
                const int value =
                    static_cast<int>(std::lround(8.0 * (std::clamp(ycc[c], 0.0, 255.0) - 128.0)));
                const int diff = value - previous[c];
                previous[c] = value;
                const int n = category(diff);
                bits.put(dc[static_cast<size_t>(n)].Bits, dc[static_cast<size_t>(n)].Length);
                if (n > 0) bits.put(static_cast<uint32_t>(diff < 0 ? diff + (1 << n) - 1 : diff), n);
                bits.put(eob.Bits, eob.Length);
            }
        }
    bits.finish();
    out += "\xFF\xD9";
    return out;
}

}  // namespace sample
