// Reply bodies through their readers: the first byte picks the record, the rest is the body.
// A reader either refuses the body (EWireError) or every entry its counts announce lies inside
// it; the accessors are walked over all of them.
#include <cstdint>
#include <cstring>
#include <string>

#include "JMW_Protocol_V2_Replies.h"

namespace {

volatile uint8_t g_sink;

template <class T>
void touch(const T* p) {
    uint8_t copy[sizeof(T)];
    std::memcpy(copy, p, sizeof copy);
    g_sink = copy[0];
}

template <class T, class Each>
void read(const uint8_t* b, uint32_t n, Each each) {
    each(ReadReply<T>(b, n));
}

void walk(uint8_t which, const uint8_t* b, uint32_t n) {
    switch (which % 29) {
        case 0:
            return read<TjmwResponse_CodeName>(b, n, [](auto& r) {
                for (int i = 0; i < r.StockCount; ++i) touch(r.GetCodeNames(i));
            });
        case 1:
            return read<TjmwResponse_FullHQ>(b, n, [](auto& r) {
                for (int i = 0; i < r.StockCount; ++i) touch(r.GetStockDetail(i));
            });
        case 2:
            return read<TjmwResponse_DayData>(b, n, [](auto& r) {
                for (int i = 0; i < r.DayCount; ++i) touch(r.GetDayData(i));
            });
        case 3:
            return read<TjmwResponse_DayDetail>(b, n, [](auto& r) {
                for (int i = 0; i < r.Count; ++i) touch(r.Details(i));
            });
        case 4:
            return read<TjmwResponse_DayDetail2>(b, n, [](auto& r) {
                for (int i = 0; i < r.Count; ++i) touch(r.Details(i));
            });
        case 5:
            return read<TjmwResponse_IlvoRealtime>(b, n, [](auto& r) { touch(&r.Record()); });
        case 6:
            return read<TjmwResponse_IlvoDetaill_Full>(b, n, [](auto& r) {
                for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
            });
        case 7:
            return read<TjmwResponse_PlateCodeName>(b, n, [](auto& r) {
                for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
            });
        case 8:
            return read<TjmwResponse_PlateStockDetail>(b, n, [](auto& r) {
                for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
            });
        case 9:
            return read<TjmwResponse_BSPoint>(b, n, [](auto& r) {
                for (int i = 0; i < r.Count; ++i) touch(r.GetDayData(i));
            });
        case 10:
            return read<TjmwResponse_ScoreDayData>(b, n, [](auto& r) {
                for (int i = 0; i < r.DayCount; ++i) touch(r.GetDayData(i));
            });
        case 11:
            return read<TjmwResponse_CQ>(b, n, [](auto& r) {
                for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
            });
        case 12:
            return read<TjmwResponse_Drune_HQ>(b, n, [](auto& r) {
                for (int i = 0; i < r.StockCount; ++i) touch(r.GetRecords(i));
            });
        case 13:
            return read<TjmwResponse_Drune>(b, n, [](auto& r) {
                for (int i = 0; i < r.DayCount; ++i) touch(r.GetRecords(i));
            });
        case 14:
            return read<TjmwResponse_SQL>(
                b, n, [](auto& r) { g_sink = static_cast<uint8_t>(r.ReadData().size()); });
        case 15:
            return read<TjmwResponse_SQL2>(
                b, n, [](auto& r) { g_sink = static_cast<uint8_t>(r.ReadData().size()); });
        case 16:
            return read<TjmwResponse_SQLCacheTime>(b, n, [](auto& r) { touch(&r); });
        case 17:
            return read<TjmwResponse_MinuteData>(b, n, [](auto& r) {
                for (int i = 0; i < r.Count; ++i) touch(r.Details(i));
            });
        case 18:
            return read<TjmwResponse_IlvoDayData>(b, n, [](auto& r) {
                for (int i = 0; i < r.DayCount; ++i) touch(r.GetDayData(i));
            });
        case 19:
            return read<TjmwResponse_PlateSingleHQ>(b, n, [](auto& r) {
                for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
            });
        case 20:
            return read<TjmwResponse_PlateIlvoSingleHQ>(b, n, [](auto& r) {
                for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
            });
        case 21:
            return read<TjmwResponse_PlateStock>(b, n, [](auto& r) {
                for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
            });
        case 22:
            return read<TjmwResponse_Score>(b, n, [](auto& r) { touch(&r); });
        case 23:
            return read<TjmwUpdate_Score>(b, n, [](auto& r) {
                for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
            });
        case 24:
            return read<TjmwResponse_MActDay>(b, n, [](auto& r) {
                for (int i = 0; i < r.DayCount; ++i) touch(r.GetDayData(i));
            });
        case 25:
            return read<TjmwResponse_MActRealtime>(b, n, [](auto& r) { touch(&r); });
        case 26:
            return read<TjmwResponse_LoginNew>(b, n, [](auto& r) {
                for (int i = 0; i < r.ModuleCount; ++i) touch(r.GetModules(i));
            });
        case 27: {
            // Login replies are read from a whole packet: put the 15 header bytes in front.
            std::string p(15, '\0');
            p.append(reinterpret_cast<const char*>(b), n);
            const auto* packet = reinterpret_cast<const uint8_t*>(p.data());
            uint32_t a;
            int32_t level;
            TDateTime t;
            std::string text;
            TjmwPackToClient::Unpack_Login(packet, static_cast<uint32_t>(p.size()), a, level, t, text);
            return;
        }
        default: {
            std::string p(15, '\0');
            p.append(reinterpret_cast<const char*>(b), n);
            uint32_t a;
            int32_t level;
            TDateTime t;
            TjmwPackToClient::Unpack_Login_New(reinterpret_cast<const uint8_t*>(p.data()),
                                               static_cast<uint32_t>(p.size()), a, level, t);
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    try {
        walk(data[0], data + 1, static_cast<uint32_t>(size - 1));
    } catch (const EWireError&) {
    }
    return 0;
}
