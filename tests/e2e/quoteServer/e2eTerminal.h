#pragma once
// A terminal for quote-server's end-to-end tests: the project's own socket client with its
// reassembler, every whole packet decoded and kept, and reply fields read at their documented
// offsets, independently of the server's builders.
#include <QElapsedTimer>

#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Requests.h"
#include "peerProcess.h"
#include "socketClient.h"

namespace e2eterminal {

using testpeers::app;
using testpeers::waitUntil;

inline constexpr int kWaitMs =
    20000;  // every wait for the server is bounded, generously: CI runs many tests at once

template <class T>
inline T at(const std::vector<uint8_t>& p, size_t off) {
    T v;
    if (off + sizeof(T) > p.size()) throw std::out_of_range("reply field beyond the packet");
    std::memcpy(&v, p.data() + off, sizeof v);
    return v;
}
// A body field (offset from the body's start, 15 bytes into the packet).
template <class T>
inline T field(const std::vector<uint8_t>& p, size_t off) {
    return at<T>(p, 15 + off);
}
inline std::string text(const std::vector<uint8_t>& p, size_t off, size_t width) {
    std::string s(reinterpret_cast<const char*>(p.data()) + 15 + off, width);
    return s.substr(0, s.find('\0'));
}
inline uint16_t cmdOf(const std::vector<uint8_t>& p) {
    return at<uint16_t>(p, 12);
}
inline uint8_t tagOf(const std::vector<uint8_t>& p) {
    return p.at(14);
}

// A terminal: the socket client with its reassembler; every whole packet is decoded and kept.
class Terminal {
public:
    explicit Terminal(uint16_t port) {
        app();
        FClient.B2p().SetOnProcessPackageHeader([](TBuffToPackage&, const uint8_t* h, void*) -> uint32_t {
            uint16_t tag;
            uint32_t len;
            std::memcpy(&tag, h, 2);
            std::memcpy(&len, h + 2, 4);
            return tag == C_TAG_PACKAGE && len >= 15 ? len : 0;
        });
        FClient.B2p().SetOnFinishPack([this](TBuffToPackage&, const uint8_t* b, uint32_t n, void*) {
            std::vector<uint8_t> d;
            DecodePackage(b, n, d);
            FPackets.push_back(std::move(d));
        });
        FClient.SetOnConnect([this](TSocketClient*) { FConnected = true; });
        FClient.SetOnDisconnect([this](TSocketClient*) { FClosed = true; });
        FClient.SetOnSocketError([this](TSocketClient*, int) { FClosed = true; });
        FClient.Connect("127.0.0.1", port);
        if (!waitUntil([this] { return FConnected || FClosed; }, kWaitMs) || !FConnected)
            throw std::runtime_error("no connection to the quote server");
    }

    void send(const std::function<uint32_t(std::span<uint8_t>)>& build) {
        std::vector<uint8_t> b(16385);
        const uint32_t n = build(b);
        FClient.SendBuffer(b.data(), static_cast<int>(n));
    }
    void sendRaw(const std::vector<uint8_t>& bytes) {
        FClient.SendBuffer(bytes.data(), static_cast<int>(bytes.size()));
    }

    // The next reply, or nothing after the time-out.
    std::optional<std::vector<uint8_t>> next(int ms = kWaitMs) {
        if (!waitUntil([this] { return !FPackets.empty() || FClosed; }, ms) || FPackets.empty())
            return std::nullopt;
        auto p = std::move(FPackets.front());
        FPackets.pop_front();
        return p;
    }
    // The next reply of a command (others before it are skipped).
    std::vector<uint8_t> expect(uint16_t cmd, int ms = kWaitMs) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            auto p = next(static_cast<int>(ms - t.elapsed()));
            if (!p) break;
            if (cmdOf(*p) == cmd) return *p;
        }
        throw std::runtime_error("no reply of command " + std::to_string(cmd));
    }
    bool closedByServer(int ms = kWaitMs) {
        return waitUntil([this] { return FClosed; }, ms);
    }

    uint8_t login(const std::string& user, const std::string& password,
                  const std::string& version = "2.0.1") {
        send([&](std::span<uint8_t> b) {
            return TjmwPackFromClient::Login_Free(b, user, password, version, 3);
        });
        const auto p = expect(TCmdID::Login);
        return tagOf(p);
    }
    void keepAlive() {
        send([](std::span<uint8_t> b) { return TjmwPackFromClient::HeartBeat(b, 3); });
    }

private:
    TSocketClientEx FClient;
    std::deque<std::vector<uint8_t>> FPackets;
    bool FConnected = false;
    bool FClosed = false;
};

}  // namespace e2eterminal
