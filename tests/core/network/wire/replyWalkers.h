/*
 * A table of named functions that each take a raw reply body and its size. Most rows go through
 * entries, which obtains the record from ReadReply and then calls the record's accessor for each
 * index below its count. Replies without such a list go through whole, text or a single touch, and
 * the two login replies are first wrapped into a packet by packetOf because their unpackers take
 * one. The walkers return nothing and compare no values: they are run for the reads they cause.
 */
#pragma once
// Reads a reply body with its record's reader and walks every entry the counts announce,
// copying each one, so that a read past the body shows under AddressSanitizer. Shared by the
// reply tests and the reply fuzz target, whose corpus picks a walker by its place in kWalkers.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "JMW_Protocol_V2_Replies.h"

namespace replywalk {

// A volatile store must be carried out, so the compiler cannot discard the byte written here or
// the read that supplies it.
inline volatile uint8_t sink;

// Copies all sizeof(T) bytes and hands the last one to sink. For a 20-byte entry that is byte 19,
// so an entry that starts inside the body but ends past it is still read at its far end. memcpy
// asks for no alignment, so p may point into packed data.
template <class T>
void touch(const T* p) {
    uint8_t copy[sizeof(T)];
    std::memcpy(copy, p, sizeof copy);
    sink = copy[sizeof(T) - 1];
}

// A member pointer forgets that its field is packed: the count is copied out byte-wise.
template <class T, class Count>
int64_t countOf(const T& r, Count count) {
    // r is const, so decltype yields a const reference here. Both are stripped to get a plain
    // variable that memcpy can fill.
    std::remove_cvref_t<decltype(r.*count)> v;
    std::memcpy(&v, &(r.*count), sizeof v);
    // Widening to 64 bits keeps the value of a signed or an unsigned 32-bit count.
    return v;
}

// T has to be named by the caller because no parameter mentions it, while Count and Entry follow
// from the two member pointers.
template <class T, class Count, class Entry>
void entries(const uint8_t* b, uint32_t n, Count count, Entry entry) {
    const T& r = ReadReply<T>(b, n);
    // A count of 3 visits entries 0, 1 and 2. A count of 0 or a negative one visits none, since
    // the comparison is signed.
    for (int i = 0; i < countOf(r, count); ++i) touch((r.*entry)(i));
}

// For replies without a list: the sizeof(T) bytes of the record are all that is read.
template <class T>
void whole(const uint8_t* b, uint32_t n) {
    touch(&ReadReply<T>(b, n));
}

template <class T>
void text(const uint8_t* b, uint32_t n) {
    // Only the low byte of the length is kept, so 300 is stored as 44. The value has no meaning
    // beyond using the result.
    sink = static_cast<uint8_t>(ReadReply<T>(b, n).ReadData().size());
}

// The login replies are read from a whole packet: a header in front of the body.
inline std::string packetOf(const uint8_t* b, uint32_t n, uint16_t cmd) {
    // The header starts as zeros, so each byte not set below stays 0. The highest index set
    // directly is 14, which means C_PACKAGE_HEAD_SIZE must be at least 15.
    std::string p(C_PACKAGE_HEAD_SIZE, '\0');
    // The length field counts the header as well as the body.
    const uint32_t len = C_PACKAGE_HEAD_SIZE + n;
    p[0] = p[1] = '\xF0';
    // Fills bytes 2 to 5 in the byte order of the machine, at an offset where a direct 32-bit
    // store could be misaligned.
    std::memcpy(&p[2], &len, 4);
    p[11] = 2;
    std::memcpy(&p[12], &cmd, 2);
    p[14] = '\xFF';
    // The explicit length keeps zero bytes of the body, which a C string append would stop at.
    p.append(reinterpret_cast<const char*>(b), n);
    return p;
}

// The unpacked values are dropped. The packet is a local string, so it stays alive for the whole
// Unpack_Login call that reads from it.
inline void login(const uint8_t* b, uint32_t n) {
    const std::string p = packetOf(b, n, TCmdID::Login);
    uint32_t a;
    int32_t level;
    TDateTime t;
    std::string welcome;
    TjmwPackToClient::Unpack_Login(reinterpret_cast<const uint8_t*>(p.data()),
                                   static_cast<uint32_t>(p.size()), a, level, t, welcome);
}

// Same path as login, with its own command number and an unpacker that has no welcome text to
// fill.
inline void loginNew(const uint8_t* b, uint32_t n) {
    const std::string p = packetOf(b, n, TCmdID::LoginNew);
    uint32_t a;
    int32_t level;
    TDateTime t;
    TjmwPackToClient::Unpack_Login_New(reinterpret_cast<const uint8_t*>(p.data()),
                                       static_cast<uint32_t>(p.size()), a, level, t);
}

struct Walker {
    const char* name;
    // A plain function pointer, so a lambda in the table can only be used if it captures nothing.
    void (*walk)(const uint8_t* body, uint32_t size);
};

using R = const uint8_t*;
using N = uint32_t;

// Add new rows at the end. A row put in after FullHQ would take place 2 and push DayData to 3, and
// existing corpus inputs would then run a different walker.
inline const Walker kWalkers[] = {
    {"CodeName",
     [](R b, N n) {
         entries<TjmwResponse_CodeName>(b, n, &TjmwResponse_CodeName::StockCount,
                                        &TjmwResponse_CodeName::GetCodeNames);
     }},
    {"FullHQ",
     [](R b, N n) {
         entries<TjmwResponse_FullHQ>(b, n, &TjmwResponse_FullHQ::StockCount,
                                      &TjmwResponse_FullHQ::GetStockDetail);
     }},
    {"DayData",
     [](R b, N n) {
         entries<TjmwResponse_DayData>(b, n, &TjmwResponse_DayData::DayCount,
                                       &TjmwResponse_DayData::GetDayData);
     }},
    {"DayDetail",
     [](R b, N n) {
         entries<TjmwResponse_DayDetail>(b, n, &TjmwResponse_DayDetail::Count,
                                         &TjmwResponse_DayDetail::Details);
     }},
    {"DayDetail2",
     [](R b, N n) {
         entries<TjmwResponse_DayDetail2>(b, n, &TjmwResponse_DayDetail2::Count,
                                          &TjmwResponse_DayDetail2::Details);
     }},
    {"IlvoRealtime", [](R b, N n) { touch(&ReadReply<TjmwResponse_IlvoRealtime>(b, n).Record()); }},
    {"IlvoDetaill_Full",
     [](R b, N n) {
         entries<TjmwResponse_IlvoDetaill_Full>(b, n, &TjmwResponse_IlvoDetaill_Full::Count,
                                                &TjmwResponse_IlvoDetaill_Full::GetRecords);
     }},
    {"PlateCodeName",
     [](R b, N n) {
         entries<TjmwResponse_PlateCodeName>(b, n, &TjmwResponse_PlateCodeName::Count,
                                             &TjmwResponse_PlateCodeName::GetRecords);
     }},
    {"PlateStockDetail",
     [](R b, N n) {
         entries<TjmwResponse_PlateStockDetail>(b, n, &TjmwResponse_PlateStockDetail::Count,
                                                &TjmwResponse_PlateStockDetail::GetRecords);
     }},
    {"BSPoint",
     [](R b, N n) {
         entries<TjmwResponse_BSPoint>(b, n, &TjmwResponse_BSPoint::Count, &TjmwResponse_BSPoint::GetDayData);
     }},
    {"ScoreDayData",
     [](R b, N n) {
         entries<TjmwResponse_ScoreDayData>(b, n, &TjmwResponse_ScoreDayData::DayCount,
                                            &TjmwResponse_ScoreDayData::GetDayData);
     }},
    {"CQ",
     [](R b, N n) { entries<TjmwResponse_CQ>(b, n, &TjmwResponse_CQ::Count, &TjmwResponse_CQ::GetRecords); }},
    {"Drune_HQ",
     [](R b, N n) {
         entries<TjmwResponse_Drune_HQ>(b, n, &TjmwResponse_Drune_HQ::StockCount,
                                        &TjmwResponse_Drune_HQ::GetRecords);
     }},
    {"Drune",
     [](R b, N n) {
         entries<TjmwResponse_Drune>(b, n, &TjmwResponse_Drune::DayCount, &TjmwResponse_Drune::GetRecords);
     }},
    {"SQL", text<TjmwResponse_SQL>},
    {"SQL2", text<TjmwResponse_SQL2>},
    {"SQLCacheTime", whole<TjmwResponse_SQLCacheTime>},
    {"MinuteData",
     [](R b, N n) {
         entries<TjmwResponse_MinuteData>(b, n, &TjmwResponse_MinuteData::Count,
                                          &TjmwResponse_MinuteData::Details);
     }},
    {"IlvoDayData",
     [](R b, N n) {
         entries<TjmwResponse_IlvoDayData>(b, n, &TjmwResponse_IlvoDayData::DayCount,
                                           &TjmwResponse_IlvoDayData::GetDayData);
     }},
    {"PlateSingleHQ",
     [](R b, N n) {
         entries<TjmwResponse_PlateSingleHQ>(b, n, &TjmwResponse_PlateSingleHQ::Count,
                                             &TjmwResponse_PlateSingleHQ::GetRecords);
     }},
    {"PlateIlvoSingleHQ",
     [](R b, N n) {
         entries<TjmwResponse_PlateIlvoSingleHQ>(b, n, &TjmwResponse_PlateIlvoSingleHQ::Count,
                                                 &TjmwResponse_PlateIlvoSingleHQ::GetRecords);
     }},
    {"PlateStock",
     [](R b, N n) {
         entries<TjmwResponse_PlateStock>(b, n, &TjmwResponse_PlateStock::Count,
                                          &TjmwResponse_PlateStock::GetRecords);
     }},
    {"Score", whole<TjmwResponse_Score>},
    {"UpdateScore",
     [](R b, N n) {
         entries<TjmwUpdate_Score>(b, n, &TjmwUpdate_Score::Count, &TjmwUpdate_Score::GetRecords);
     }},
    {"MActDay",
     [](R b, N n) {
         entries<TjmwResponse_MActDay>(b, n, &TjmwResponse_MActDay::DayCount,
                                       &TjmwResponse_MActDay::GetDayData);
     }},
    {"PEDay",
     [](R b, N n) {
         entries<TjmwResponse_PEDay>(b, n, &TjmwResponse_PEDay::DayCount, &TjmwResponse_PEDay::GetDayData);
     }},
    {"MActRealtime", whole<TjmwResponse_MActRealtime>},
    {"LoginNew", loginNew},
    {"Login", login},
};

}  // namespace replywalk
