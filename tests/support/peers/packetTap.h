#pragma once
// A relay on 127.0.0.1 between a terminal and quote-server, on a thread of its own: passes both
// directions on and notes every packet the terminal sends, with its command, its connection and
// when it passed.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Relays 127.0.0.1:Port() to the server and notes each whole packet the program sends.
class TPacketTap {
public:
    using TClock = std::chrono::steady_clock;
    struct TPacket {
        uint16_t Cmd;
        int Connection;  // 1 for the first connection, 2 for the next, ...
        TClock::time_point At;
        std::string Bytes;  // the packet as sent
    };
    explicit TPacketTap(uint16_t serverPort);
    ~TPacketTap();
    uint16_t Port() const { return FPort; }
    std::vector<TPacket> Packets() const;
    int Connections() const { return FConnections.load(); }

private:
    void Run();
    uint16_t FServerPort;
    uint16_t FPort = 0;
    int FListen = -1;
    int FWake[2] = {-1, -1};
    std::atomic<int> FConnections{0};
    mutable std::mutex FLock;
    std::vector<TPacket> FPackets;
    std::thread FThread;
};
