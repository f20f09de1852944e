#pragma once
// The market store and the pushed quote replies the reply-dispatch benchmarks share: a Shanghai
// store of 5,000 stocks (600000 up) filled through a code-table reply, and quote replies
// (command 102) of 200 of its stocks, built byte for byte as the server sends them.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ReplyDispatcher.h"

namespace benchquotes {

constexpr int kStocks = 5000, kQuotes = 200;

inline std::string codeOf(int i) {
    char b[8];
    std::snprintf(b, sizeof b, "%06d", 600000 + i);
    return b;
}

inline std::vector<uint8_t> packetOf(uint16_t cmd, uint8_t tag, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> p(15 + body.size());
    const uint32_t len = uint32_t(p.size()), check = 2u + cmd + tag;
    p[0] = p[1] = 0xF0;
    std::memcpy(&p[2], &len, 4);
    std::memcpy(&p[7], &check, 4);
    p[11] = 2;
    std::memcpy(&p[12], &cmd, 2);
    p[14] = tag;
    std::memcpy(p.data() + 15, body.data(), body.size());
    return p;
}

// The market store in a private folder under the system's temporary one, removed at the end.
struct Store {
    explicit Store(const std::string& prefix)
        : dir(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir);
        sh = std::make_unique<TClientFileManater>(
            MARKET_SH, TClientStorePaths::ForMarket(MARKET_SH, dir.string() + "/"));
        TNullReplySink sink;
        TReplyStores stores{sh.get(), nullptr, nullptr, nullptr, nullptr};
        std::vector<uint8_t> body(11 + kStocks * sizeof(TstkCodeNameEx));
        body[0] = MARKET_SH;
        const uint32_t date = 20240105, time = 90000;
        const uint16_t count = kStocks;
        std::memcpy(&body[1], &date, 4);
        std::memcpy(&body[5], &time, 4);
        std::memcpy(&body[9], &count, 2);
        for (int i = 0; i < kStocks; ++i) std::memcpy(&body[11 + i * 22], codeOf(i).data(), 6);
        const auto p = packetOf(108, 0, body);
        TReplyDispatcher(stores, sink).Dispatch(p.data(), uint32_t(p.size()));
    }
    ~Store() {
        sh.reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    std::unique_ptr<TClientFileManater> sh;
};

// A quote reply of the time: every 25th stock of the store, its prices set by price(quote, i).
template <class F>
std::vector<uint8_t> quoteReply(uint32_t time, F&& price) {
    std::vector<uint8_t> body(12 + kQuotes * sizeof(TstkDetailRec));
    body[0] = MARKET_SH;
    const uint32_t date = 20240105;
    const uint16_t count = kQuotes;
    std::memcpy(&body[2], &date, 4);
    std::memcpy(&body[6], &time, 4);
    std::memcpy(&body[10], &count, 2);
    for (int i = 0; i < kQuotes; ++i) {
        TstkDetailRec q{};
        q.Code = codeOf(i * (kStocks / kQuotes));
        price(q, i);
        std::memcpy(&body[12 + i * sizeof q], &q, sizeof q);
    }
    return packetOf(102, 0, body);
}

// 64 replies of successive times from 9:30:00 (reply(time) each): a benchmark that goes round
// them has every record really written.
template <class F>
std::vector<std::vector<uint8_t>> successiveReplies(F&& reply) {
    std::vector<std::vector<uint8_t>> out;
    for (uint32_t t = 0; t < 64; ++t) out.push_back(reply(93000 + t));
    return out;
}

}  // namespace benchquotes
