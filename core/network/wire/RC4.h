#pragma once
// The packet cipher: an RC4-type stream cipher whose key schedule stops one step short of
// standard RC4 (StateLen - 1 steps). Both ends of the protocol use this schedule; the full
// schedule is kept selectable so the algorithm can be checked against standard RC4.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class TRC4KeySchedule : uint8_t {
    ksProtocol,  // StateLen - 1 steps: what goes on the wire
    ksStandard,  // StateLen steps: standard RC4 when StateLen is 256
};

// Enciphers (and, being its own inverse, deciphers) Len bytes of Buf in place. The key counts up
// to its first zero byte and must not be empty; StateLen is 1 .. 256 (the packets use 256).
// When Res is given it receives a copy of the processed bytes.
void DoRC4(uint8_t* Buf, size_t Len, std::string_view Key, std::string* Res = nullptr, int StateLen = 256,
           TRC4KeySchedule Schedule = TRC4KeySchedule::ksProtocol);
