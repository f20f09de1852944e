#pragma once
// libTestProtocol.so: a protocol plug-in with a packet format of its own, for the data module's
// tests. A packet is "TP", its whole length as 32-bit little-endian, then the body text.
// Bodies the plug-in acts on: "OK" (login accepted: ssInitData, then the success callback),
// "KICK" (ssKickoff), "REFUSE" (ssUnknow and the refusal text in a message box).
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kTestHeadLen = 6;

// CallCmd numbers of TPluginTestProtocol.
constexpr int C_CMD_TAKE_PACKETS = 1;  // Data: std::vector<std::string>*, receives the bodies so far

inline std::string TestPacket(const std::string& body) {
    std::string p = "TP";
    const uint32_t n = uint32_t(body.size() + kTestHeadLen);
    for (int i = 0; i < 4; ++i) p += char((n >> (8 * i)) & 0xff);
    return p + body;
}
