#include "BuffToPackage.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

TBuffToPackage::TBuffToPackage(uint32_t AHeaderMinLength, void* AData)
    : FHeadLen(AHeaderMinLength), FData(AData) {
    if (AHeaderMinLength == 0)
        throw std::invalid_argument("TBuffToPackage: header length must be at least 1");
    tmpBuff.resize(FHeadLen);
}

void TBuffToPackage::Reset() {
    FRemainLength = 0;
    FPackageLength = 0;
}

// The buffer grows with the bytes that have actually arrived, not with the length a header
// claims: a corrupt length of gigabytes costs nothing until that much data comes in.
void TBuffToPackage::ensureRoom(uint64_t needed) {
    if (needed <= tmpBuff.size()) return;
    uint64_t grown =
        std::max<uint64_t>(needed, std::min<uint64_t>(uint64_t{tmpBuff.size()} * 2, FPackageLength));
    tmpBuff.resize(static_cast<size_t>(grown));
}

bool TBuffToPackage::PushBuff(const void* Buffer, uint32_t BufferLen) {
    const uint8_t* src = static_cast<const uint8_t*>(Buffer);
    uint32_t len = BufferLen;
    try {
        while (len > 0) {
            if (uint64_t{FRemainLength} + len < FHeadLen) {
                std::memcpy(tmpBuff.data() + FRemainLength, src, len);
                FRemainLength += len;
                return true;
            }
            if (FRemainLength < FHeadLen) {
                // Complete the header behind the held bytes without consuming the chunk yet.
                std::memcpy(tmpBuff.data() + FRemainLength, src, FHeadLen - FRemainLength);
                uint32_t length =
                    FOnProcessPackageHeader ? FOnProcessPackageHeader(*this, tmpBuff.data(), FData) : 0;
                if (length == 0 || length < FHeadLen) return false;
                FPackageLength = length;
            }
            uint32_t need = FPackageLength - FRemainLength;
            if (need > len) {
                ensureRoom(uint64_t{FRemainLength} + len);
                std::memcpy(tmpBuff.data() + FRemainLength, src, len);
                FRemainLength += len;
                return true;
            }
            ensureRoom(FPackageLength);
            std::memcpy(tmpBuff.data() + FRemainLength, src, need);
            FRemainLength = 0;
            try {
                if (FOnFinishPack) FOnFinishPack(*this, tmpBuff.data(), FPackageLength, FData);
            } catch (...) {
                // A packet its handler could not take is lost alone; the stream goes on.
            }
            src += need;
            len -= need;
        }
        return true;
    } catch (...) {
        return false;
    }
}
