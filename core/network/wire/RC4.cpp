/*
 * Enciphers or deciphers a buffer in place with RC4: the key shuffles a state table, which then
 * yields one byte to XOR with each data byte. The same call with the same key, state length and
 * schedule therefore undoes itself. The state is local, so every call starts the key stream anew.
 */
#include "RC4.h"

#include <stdexcept>
#include <utility>

void DoRC4(uint8_t* Buf, size_t Len, std::string_view Key, std::string* Res, int StateLen,
           TRC4KeySchedule Schedule) {
    if (StateLen < 1 || StateLen > 256) throw std::invalid_argument("DoRC4: state length outside 1..256");
    // The key ends at its first zero byte, so "ab", zero, "c" works as "ab", and a key starting
    // with zero is refused as empty.
    size_t keyLen = Key.find('\0');
    if (keyLen == std::string_view::npos) keyLen = Key.size();
    if (keyLen == 0) throw std::invalid_argument("DoRC4: empty key");

    const unsigned n = static_cast<unsigned>(StateLen);
    uint8_t S[256];
    for (unsigned i = 0; i < n; ++i) S[i] = static_cast<uint8_t>(i);

    // ksProtocol leaves out the last shuffle step, 255 instead of 256 for a full table; both ends
    // must use the same schedule.
    const unsigned steps = Schedule == TRC4KeySchedule::ksProtocol ? n - 1 : n;
    const auto* key = reinterpret_cast<const uint8_t*>(Key.data());
    if (n == 256) {
        // The packets' case: byte arithmetic does every modulo.
        uint8_t j = 0;
        for (unsigned i = 0, k = 0; i < steps; ++i) {
            j = static_cast<uint8_t>(j + S[i] + key[k]);
            std::swap(S[i], S[j]);
            if (++k == keyLen) k = 0;
        }
        uint8_t bi = 0, bj = 0;
        for (size_t p = 0; p < Len; ++p) {
            ++bi;
            const uint8_t si = S[bi];
            bj = static_cast<uint8_t>(bj + si);
            const uint8_t sj = S[bj];
            S[bi] = sj;
            S[bj] = si;
            // The sum is the same before and after the swap, so the saved values serve.
            Buf[p] ^= S[static_cast<uint8_t>(si + sj)];
        }
    } else {
        unsigned j = 0;
        for (unsigned i = 0, k = 0; i < steps; ++i) {
            j = (S[i] + j + key[k]) % n;
            std::swap(S[i], S[j]);
            if (++k == keyLen) k = 0;
        }
        unsigned i = 0;
        j = 0;
        for (size_t p = 0; p < Len; ++p) {
            i = (i + 1) % n;
            j = (S[i] + j) % n;
            std::swap(S[i], S[j]);
            Buf[p] ^= S[(S[j] + S[i]) % n];
        }
    }
    if (Res) Res->assign(reinterpret_cast<const char*>(Buf), Len);
}
