/*
 * Checks that server replies are read correctly out of raw bytes and that damaged ones are
 * refused. Sample bodies are kept as hex in kBodies, and kReaders holds under the same names a
 * function that validates a body and then visits all its entries. Two table-driven tests run these
 * pairs through truncation and through wrong counts, and the later tests compare single fields
 * with the values known to be in the samples. ReadReply works on a bare body, while
 * ReadReplyPackage and the login unpackers want the whole packet, which packetOf builds. The
 * structures are views of the caller's bytes, so a buffer has to outlive the references and record
 * pointers taken from it.
 */
#include "JMW_Protocol_V2_Replies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Packed fields are copied before a check binds a reference to them.
template <class T>
T val(T x) {
    return x;
}

using Bytes = std::vector<uint8_t>;

// Turns two hex digits at a time into one byte, so "01e9" gives 0x01, 0xE9. A single digit left at
// the end is dropped by the loop condition, and a pair that does not start with a hex digit makes
// std::stoi throw.
Bytes unhex(std::string_view h) {
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        b.push_back(static_cast<uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
    return b;
}

// Reply bodies (Login and LoginNew: the body behind the 15-byte header), written with Python
// struct.pack; each holds exactly what its fields and counts announce.
const std::map<std::string, std::string> kBodies = {
    {"CodeName",
     "01e9d63401f04902000200363030303030c6d6b7a2d2f8d0d05046594800000000363030303336d5d0c9ccd2f8d0d05a"
     "53594800000000"},
    {"FullHQ",
     "0201e9d63401f34902000100303030303031000000000000284100003041000038410000404100004841000050410000"
     "58410000604100006841000070410000784100008041000084410000884100008c410000904100009441000098410000"
     "9c410000a0410000a4410000a8410000ac410000b0410000b4410000b8410000bc410000c0410000c441"},
    {"DayData",
     "0136303030303000000000e9d634013333e3409a99e9400000e0406666e64000803b450010a4466400000002000000e7"
     "d634010000e040000000410000c0400000f04000007a4400409c46e8d634013333e3409a9901413333c3403333f34000"
     "007a4400409c46"},
    {"DayDetail",
     "0100363030303030000000003333e3409a99e9400000e0409a99e1400200a3030ad7e3400000fa4300805e45a403cdcc"
     "e4400000fa4300705f45"},
    {"DayDetail2",
     "0201333939303031000000009a991141cdcc144100001041cdcc10410100a303333313410000fa4300c08f45"},
    {"IlvoRealtime", "02e9d634019488010030303030303100000000002474490024f449001b374a0024744a"},
    {"IlvoDetaill_Full",
     "0102000000e9d63401888a01003630303030300000000000002041000030410000404100005041363030303336000000"
     "000000a0410000a8410000b0410000b841"},
    {"PlateCodeName", "e9d63401905f01000100383830303031d2f8d0d0000000005948000000000000"},
    {"PlateStockDetail", "e9d63401905f010038383030303102000136303030303002303030303031"},
    {"BSPoint", "013630303030300500000002000000e8d63401e6d6340101e7d6340102"},
    {"ScoreDayData", "02303030303031e8d634010300000002000000e6d63401000097420300e7d634010000a0420400"},
    {"CQ",
     "e9d634012900000002363030303030010000003fcdcccc3dcdcc4c3e0000000000000000303030303031020000803ecd"
     "cccc3dcdcc4c3e0000000000000000"},
    {"Drune_HQ",
     "e9d63401f0490200e9d63401f3490200020001363030303030000000000000e0400000f0400000004100000841000010"
     "410000184100002041000028410000304100003841000040410000484100005041000058410000604100006841000070"
     "410000784100008041000084410000884100008c4100009041000094410000984100009c410000a0410000a4410000a8"
     "410230303030303100000000000020410000284100003041000038410000404100004841000050410000584100006041"
     "00006841000070410000784100008041000084410000884100008c4100009041000094410000984100009c410000a041"
     "0000a4410000a8410000ac410000b0410000b4410000b8410000bc410000c041"},
    {"Drune", "00000000020000000136303030303002303030303031"},
    {"SQL",
     "040000000900000030643065326338396461333565633235383164303034363735656165313235350009000000d0d0c7"
     "e9a7a4a6a500"},
    {"SQL2",
     "0400000009000000306430653263383964613335656332353831643030343637356561653132353500e9d63401486b01"
     "000b000000bcd7a7a4d2d2a7a4a6a500"},
    {"SQLCacheTime", "30643065326338396461333565633235383164303034363735656165313235350000000000081ee640"},
    {"MinuteData",
     "013630303030300000000002000000a3030000e0400000e0400000e0400000e0400000c84200007a44a4033333e34033"
     "33e3403333e3403333e3400000c84200007a44"},
    {"IlvoDayData",
     "0230303030303100000000e9d634010000803f0000004000004040000080400700000001000000e8d634010000a04000"
     "00c0400000e04000000041"},
    {"PlateSingleHQ",
     "e9d63401486b010002003838303030310000803f0000004000004040000080400000a0400000c0400000e04038383030"
     "30320000004000004040000080400000a0400000c0400000e04000000041"},
    {"PlateIlvoSingleHQ", "e9d63401486b010001003838303030310000a0400000c040"},
    {"PlateStock",
     "e9d63401486b010001003838303030310200000001363030303030023030303030310000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "00000000000000000000000000000000"},
    {"Score", "36303030303000000000010000b1420c000000a0420b002c01"},
    {"UpdateScore",
     "0200e9d63401486b0100363030303030000000000100008c42010000008a420200303030303031000000000200007042"
     "010000006c420200"},
    {"MActDay",
     "01363030303030000000000200000063000000e8d634010000803f0000004000004040000080400000a0400000c04000"
     "00e040e9d634010000803f0000004000004040000080400000a0400000c0400000e040"},
    {"PEDay",
     "02303030303031040000000100000062000000e9d634010000803f0000004000004040000080400000a0400000c04000"
     "00e040"},
    {"MActRealtime", "01363030303030e9d634010000803f0000004000004040000080400000a0400000c0400000e040"},
    {"LoginNew",
     "02004472756e650000000000000000000000000000004fdb3401566f736b000000000000000000000000000000000600"
     "3501030075310003007077000400312e300007000000050000000000101ee640"},
    {"Login", "030075310003007077000400312e300007000000050000000000101ee64005000000bbb6d3ad00"},
};

// Decodes the sample again on each call, so a test may change the bytes it gets without affecting
// another. An unknown name throws std::out_of_range from at() instead of giving an empty body.
Bytes body(const std::string& name) {
    return unhex(kBodies.at(name));
}

// A decoded packet around a body, for the readers that take a packet.
Bytes packetOf(const Bytes& b, uint16_t cmd, uint8_t tag) {
    // The vector starts zeroed, so the header bytes 6 to 10, which are not set below, stay 0.
    Bytes p(15 + b.size());
    p[0] = p[1] = 0xF0;
    // The length field covers the whole packet, header included: an empty body gives 15. It is
    // taken from the bytes really present, so a packet built around a shortened body still agrees
    // with its own length.
    const uint32_t len = static_cast<uint32_t>(p.size());
    // The multi-byte header fields are copied in the host's byte order, which matches the
    // little-endian samples only on a little-endian machine. memcpy also avoids an unaligned
    // store, as offset 2 is no multiple of 4.
    std::memcpy(&p[2], &len, 4);
    p[11] = 2;
    std::memcpy(&p[12], &cmd, 2);
    p[14] = tag;
    // The data pointer of an empty vector may be null, and memcpy does not accept null even for
    // zero bytes.
    if (!b.empty()) std::memcpy(p.data() + 15, b.data(), b.size());
    return p;
}

// Copies every entry the counts announce, so that a read past the body shows under ASan.
volatile uint8_t g_sink;

// Takes the entry as plain bytes, so it works for any record type and needs no alignment. The
// pointer is not checked: a getter that returned null for an index below the count would crash the
// test here.
template <class T>
void touch(const T* p) {
    uint8_t copy[sizeof(T)];
    std::memcpy(copy, p, sizeof copy);
    // Storing one byte in a volatile variable is an effect the compiler has to keep, so the copy
    // is not removed as unused.
    g_sink = copy[sizeof(T) - 1];
}

using Reader = std::function<void(const uint8_t*, uint32_t)>;

// Builds a table entry for reply type T. Only T is written at the call; the type of the lambda is
// deduced, which lets one generic lambda form serve all replies.
template <class T, class Each>
Reader reader(Each each) {
    // ReadReply comes first and throws EWireError for a body that is too short, so the visiting
    // lambda runs only on an accepted one. The lambda is captured by value because the returned
    // function lives on in kReaders after the argument is gone.
    return [each](const uint8_t* b, uint32_t n) { each(ReadReply<T>(b, n)); };
}

// The names have to match those in kBodies, since the tests look up the body by the reader's name.
// A new reply type needs an entry in both maps. The loops run to the count found in the body, not
// to a fixed number, so they follow whatever count the validation let through.
const std::map<std::string, Reader> kReaders = {
    {"CodeName", reader<TjmwResponse_CodeName>([](auto& r) {
         for (int i = 0; i < r.StockCount; ++i) touch(r.GetCodeNames(i));
     })},
    {"FullHQ", reader<TjmwResponse_FullHQ>([](auto& r) {
         for (int i = 0; i < r.StockCount; ++i) touch(r.GetStockDetail(i));
     })},
    {"DayData", reader<TjmwResponse_DayData>([](auto& r) {
         for (int i = 0; i < r.DayCount; ++i) touch(r.GetDayData(i));
     })},
    {"DayDetail", reader<TjmwResponse_DayDetail>([](auto& r) {
         for (int i = 0; i < r.Count; ++i) touch(r.Details(i));
     })},
    {"DayDetail2", reader<TjmwResponse_DayDetail2>([](auto& r) {
         for (int i = 0; i < r.Count; ++i) touch(r.Details(i));
     })},
    {"IlvoRealtime", reader<TjmwResponse_IlvoRealtime>([](auto& r) { touch(&r.Record()); })},
    {"IlvoDetaill_Full", reader<TjmwResponse_IlvoDetaill_Full>([](auto& r) {
         for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
     })},
    {"PlateCodeName", reader<TjmwResponse_PlateCodeName>([](auto& r) {
         for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
     })},
    {"PlateStockDetail", reader<TjmwResponse_PlateStockDetail>([](auto& r) {
         for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
     })},
    {"BSPoint", reader<TjmwResponse_BSPoint>([](auto& r) {
         for (int i = 0; i < r.Count; ++i) touch(r.GetDayData(i));
     })},
    {"ScoreDayData", reader<TjmwResponse_ScoreDayData>([](auto& r) {
         for (int i = 0; i < r.DayCount; ++i) touch(r.GetDayData(i));
     })},
    {"CQ", reader<TjmwResponse_CQ>([](auto& r) {
         for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
     })},
    {"Drune_HQ", reader<TjmwResponse_Drune_HQ>([](auto& r) {
         // Each entry is a market byte followed by the same 126-byte quote that FullHQ carries, so
         // one touch copies 127 bytes.
         for (int i = 0; i < r.StockCount; ++i) touch(r.GetRecords(i));
     })},
    {"Drune", reader<TjmwResponse_Drune>([](auto& r) {
         for (int i = 0; i < r.DayCount; ++i) touch(r.GetRecords(i));
     })},
    {"SQL", reader<TjmwResponse_SQL>([](auto& r) { r.ReadData(); })},
    {"SQL2", reader<TjmwResponse_SQL2>([](auto& r) { r.ReadData(); })},
    {"SQLCacheTime", reader<TjmwResponse_SQLCacheTime>([](auto& r) { touch(&r); })},
    {"MinuteData", reader<TjmwResponse_MinuteData>([](auto& r) {
         for (int i = 0; i < r.Count; ++i) touch(r.Details(i));
     })},
    {"IlvoDayData", reader<TjmwResponse_IlvoDayData>([](auto& r) {
         for (int i = 0; i < r.DayCount; ++i) touch(r.GetDayData(i));
     })},
    {"PlateSingleHQ", reader<TjmwResponse_PlateSingleHQ>([](auto& r) {
         for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
     })},
    {"PlateIlvoSingleHQ", reader<TjmwResponse_PlateIlvoSingleHQ>([](auto& r) {
         for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
     })},
    {"PlateStock", reader<TjmwResponse_PlateStock>([](auto& r) {
         // An entry has a fixed size whatever its own inner count says: the sample fills two codes
         // and the rest of the code array is zeros. Touching one entry therefore reads the whole
         // array.
         for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
     })},
    {"Score", reader<TjmwResponse_Score>([](auto& r) { touch(&r); })},
    {"UpdateScore", reader<TjmwUpdate_Score>([](auto& r) {
         for (int i = 0; i < r.Count; ++i) touch(r.GetRecords(i));
     })},
    {"MActDay", reader<TjmwResponse_MActDay>([](auto& r) {
         for (int i = 0; i < r.DayCount; ++i) touch(r.GetDayData(i));
     })},
    {"PEDay", reader<TjmwResponse_PEDay>([](auto& r) {
         for (int i = 0; i < r.DayCount; ++i) touch(r.GetDayData(i));
     })},
    {"MActRealtime", reader<TjmwResponse_MActRealtime>([](auto& r) { touch(&r); })},
    {"LoginNew",
     [](const uint8_t* b, uint32_t n) {
         // This unpacker takes a packet, so the body is wrapped first. The packet is a fresh
         // vector of just the needed size, which keeps reads past its end visible, and its length
         // field matches the shortened body, so the refusal has to come from the missing contents.
         const Bytes p = packetOf(Bytes(b, b + n), 7, 255);
         // The three results are only needed to make the call; their values are compared in the
         // LoginReplies test.
         uint32_t a;
         int32_t level;
         TDateTime t;
         TjmwPackToClient::Unpack_Login_New(p.data(), static_cast<uint32_t>(p.size()), a, level, t);
     }},
    {"Login",
     [](const uint8_t* b, uint32_t n) {
         // Same wrapping as for LoginNew, with command 1. This reply has no module list but ends
         // in a text with a 4-byte length, so cuts inside that text are tried here too.
         const Bytes p = packetOf(Bytes(b, b + n), 1, 255);
         uint32_t a;
         int32_t level;
         TDateTime t;
         std::string text;
         TjmwPackToClient::Unpack_Login(p.data(), static_cast<uint32_t>(p.size()), a, level, t, text);
     }},
};

// Every reader accepts its exact body and refuses every shorter one; each body is copied into
// a buffer of exactly its size, so a read beyond it would show under AddressSanitizer.
TEST(Replies, EveryReaderRefusesEveryTruncatedBody) {
    // Equal sizes alone would not prove that the names agree, but body() throws for a reader
    // without a sample. Together the two show that each sample has its reader.
    ASSERT_EQ(kReaders.size(), kBodies.size());
    for (const auto& [name, read] : kReaders) {
        const Bytes full = body(name);
        {
            // The uncut body has to pass first. Without this check, a reader that refused
            // everything would also satisfy the loop below.
            Bytes exact(full);
            EXPECT_NO_THROW(read(exact.data(), static_cast<uint32_t>(exact.size()))) << name;
        }
        // Tries each length from 0 to one byte less than the full body, so cuts fall inside the
        // fixed fields, inside the count and inside each entry. The 55-byte CodeName sample, for
        // instance, is cut in 55 ways.
        for (size_t n = 0; n < full.size(); ++n) {
            // A new allocation for each length puts the end of the buffer right behind the last
            // valid byte. For length 0 one byte is allocated, and the reader is still told that
            // there are none.
            auto cut = std::make_unique<uint8_t[]>(n ? n : 1);
            std::memcpy(cut.get(), full.data(), n);
            EXPECT_THROW(read(cut.get(), static_cast<uint32_t>(n)), EWireError) << name << " cut to " << n;
        }
    }
}

// One more entry than the body holds, or a negative count, is refused with a clear message.
TEST(Replies, CountsBeyondTheBodyAreRefused) {
    // Says where the count sits in a sample and how wide it is. The offset is the sum of the
    // fields before it: CodeName has 1 byte of market, 4 of date and 4 of time, so its count is at
    // 9. An offset that no longer fits the layout would make the test change some other field.
    struct Case {
        const char* name;
        size_t countOffset;
        int countWidth;
    };
    // For SQL and SQL2 the count is the length of the text. It follows two 4-byte numbers and 33
    // bytes of digest with its zero byte, so it is at 4 + 4 + 33 = 41; the date and time in SQL2
    // move it to 49.
    const Case cases[] = {
        {"CodeName", 9, 2},
        {"FullHQ", 10, 2},
        {"DayData", 43, 4},
        {"DayDetail", 28, 2},
        {"IlvoDetaill_Full", 1, 4},
        {"PlateCodeName", 8, 2},
        {"PlateStockDetail", 14, 2},
        {"BSPoint", 11, 4},
        {"ScoreDayData", 15, 4},
        {"CQ", 8, 1},
        {"Drune_HQ", 16, 2},
        {"SQL", 41, 4},
        {"SQL2", 49, 4},
        {"MinuteData", 11, 4},
        {"IlvoDayData", 35, 4},
        {"PlateStock", 8, 2},
        {"UpdateScore", 0, 2},
        {"Drune", 4, 4},
        {"MActDay", 11, 4},
    };
    for (const auto& c : cases) {
        Bytes b = body(c.name);
        // Starts at zero because only 1, 2 or 4 bytes are copied in. On a little-endian host these
        // are the low bytes, so the value is right for each width and the upper bytes stay clear.
        uint32_t count = 0;
        std::memcpy(&count, &b[c.countOffset], c.countWidth);
        // The body keeps its size while its count rises, for example from 2 to 3 in CodeName: 11 +
        // 3 * 22 = 77 bytes are then announced and 55 are there.
        ++count;
        std::memcpy(&b[c.countOffset], &count, c.countWidth);
        // Written as try and catch because the message is examined too, which EXPECT_THROW does
        // not offer. An exception of another type is not caught here and fails the test.
        try {
            kReaders.at(c.name)(b.data(), static_cast<uint32_t>(b.size()));
            ADD_FAILURE() << c.name << ": one entry too many was accepted";
        } catch (const EWireError& e) {
            // Only the word "need" is looked for, so the numbers and the rest of the wording may
            // change, but this word has to stay in the message.
            EXPECT_NE(std::string(e.what()).find("need"), std::string::npos) << e.what();
        }
        // Only the 4-byte counts are also tried with -1. A check that merely compared the needed
        // size with the size at hand could let it through, as a negative count makes the needed
        // size smaller.
        if (c.countWidth == 4) {
            const int32_t negative = -1;
            std::memcpy(&b[c.countOffset], &negative, 4);
            EXPECT_THROW(kReaders.at(c.name)(b.data(), static_cast<uint32_t>(b.size())), EWireError)
                << c.name;
        }
    }
}

TEST(Replies, CodeTable) {
    const Bytes b = body("CodeName");
    const auto& r = ReadReply<TjmwResponse_CodeName>(b.data(), static_cast<uint32_t>(b.size()));
    EXPECT_EQ(val(r.MarketID), 1);
    EXPECT_EQ(val(r.Date), 20240105u);
    EXPECT_EQ(val(r.Time), 150000u);
    ASSERT_EQ(val(r.StockCount), 2);
    // The code fills its 6-byte field with no zero byte behind it, so the text has to end at the
    // field's width; otherwise the name that follows would be joined to it.
    EXPECT_EQ(r.GetCodeNames(1)->Code.ToString(), "600036");
    // The name is stored in GBK, where these four characters take all 8 bytes of the field. ToUtf8
    // converts it, and the expected literal is UTF-8.
    EXPECT_EQ(r.GetCodeNames(1)->Name.ToUtf8(), "招商银行");
    EXPECT_EQ(r.GetCodeNames(0)->SimpCode.ToString(), "PFYH");
    // An index equal to the count, or below zero, gives a null pointer in this reply. Some other
    // replies throw instead, so a caller has to know which kind it holds.
    EXPECT_EQ(r.GetCodeNames(2), nullptr);
    EXPECT_EQ(r.GetCodeNames(-1), nullptr);

    // An empty code table is 11 bytes.
    const uint8_t empty[11] = {2, 0xE9, 0xD6, 0x34, 0x01, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(val(ReadReply<TjmwResponse_CodeName>(empty, 11).StockCount), 0);
    // With 10 bytes the second half of the count is missing, so the fixed part alone is already
    // too short.
    EXPECT_THROW(ReadReply<TjmwResponse_CodeName>(empty, 10), EWireError);
}

// The quote in the FullHQ sample holds 29 numbers that start at 10.5 and rise by 0.5. Each field
// thus has a value of its own, and a field that is missing, doubled or moved shows as a different
// number.
TEST(Replies, QuotesAndPoolQuotes) {
    const Bytes b = body("FullHQ");
    const auto& r = ReadReply<TjmwResponse_FullHQ>(b.data(), static_cast<uint32_t>(b.size()));
    EXPECT_EQ(val(r.MarketID), 2);
    EXPECT_TRUE(val(r.MarketClosed));
    EXPECT_EQ(val(r.Time), 150003u);
    const TstkDetailRec* d = r.GetStockDetail(0);
    // Fatal, because d is dereferenced on the next lines and used again as the source for the
    // records written at the end.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Code.ToString(), "000001");
    EXPECT_EQ(float(d->YClose), 10.5f);
    // The factor is the field's place counted from zero: S5Vol is number 26, so 10.5 + 13 = 23.5.
    // OuterMarket, number 28, is the last at 24.5.
    EXPECT_EQ(float(d->S5Vol), 10.5f + 26 * 0.5f);
    EXPECT_EQ(val(d->InnerMarket), 10.5f + 27 * 0.5f);
    EXPECT_EQ(val(d->OuterMarket), 10.5f + 28 * 0.5f);
    EXPECT_EQ(r.GetStockDetail(1), nullptr);

    const Bytes pool = body("Drune_HQ");
    const auto& q = ReadReply<TjmwResponse_Drune_HQ>(pool.data(), static_cast<uint32_t>(pool.size()));
    // The reply opens with a date and time for each of two markets. The first time in the sample
    // is 150000 and the second 150003, so a mix-up of the pairs would be seen.
    EXPECT_EQ(val(q.Time_SZ), 150003u);
    EXPECT_EQ(val(q.GetRecords(1)->Market), 2);
    EXPECT_EQ(q.GetRecords(1)->Detail.Code.ToString(), "000001");
    EXPECT_EQ(float(q.GetRecords(0)->Detail.Open), 7.5f);

    // Server side: records appended behind the fields.
    Bytes out(12 + 2 * 126);
    // The structure is laid over the vector, which needs room for both records beforehand: 12
    // bytes of fixed fields and 2 * 126 of quotes make 264.
    auto& w = *reinterpret_cast<TjmwResponse_FullHQ*>(out.data());
    // Set before the first Add, because records are appended behind those already counted. A
    // leftover count would send the first one to a later slot.
    w.StockCount = 0;
    w.Add(*d);
    w.Add(*d);
    EXPECT_EQ(w.GetLength(), 12u + 2 * 126);
    // The second record is compared, at offset 12 + 126 = 138. This shows that the second Add went
    // behind the first and did not write over it.
    EXPECT_EQ(std::memcmp(out.data() + 12 + 126, d, 126), 0);
}

TEST(Replies, DayBarsAndMinutes) {
    const Bytes b = body("DayData");
    const auto& r = ReadReply<TjmwResponse_DayData>(b.data(), static_cast<uint32_t>(b.size()));
    EXPECT_EQ(r.Code.ToString(), "600000");
    EXPECT_EQ(val(r.Date), 20240105u);
    // Prices such as 7.2 have no exact binary form, so they are compared with a small tolerance.
    // The quote test can use plain equality because multiples of 0.5 are exact.
    EXPECT_FLOAT_EQ(val(r.Close), 7.2f);
    EXPECT_EQ(val(r.StartIndex), 100);
    ASSERT_EQ(val(r.DayCount), 2);
    // The fixed part carries the bar of 20240105 itself, and the entries behind it hold the two
    // days before, older one first. Entry 1 is therefore 20240104.
    EXPECT_EQ(val(r.GetDayData(1)->FDate), 20240104u);
    EXPECT_FLOAT_EQ(float(r.GetDayData(1)->High), 8.1f);

    const Bytes m = body("DayDetail");
    const auto& today = ReadReply<TjmwResponse_DayDetail>(m.data(), static_cast<uint32_t>(m.size()));
    EXPECT_FALSE(val(today.IsIndex));
    EXPECT_FLOAT_EQ(val(today.PrvClose), 7.05f);
    // An entry is 14 bytes, a 2-byte time and three 4-byte numbers, so entry 1 starts at 30 + 14 =
    // 44. The two times in the sample are 931 and 932, which tells the entries apart.
    EXPECT_EQ(val(today.Details(1)->HourMinute), 932);
    EXPECT_FLOAT_EQ(val(today.Details(1)->Price), 7.15f);
    EXPECT_EQ(today.Details(2), nullptr);
    EXPECT_EQ(today.Details(-1), nullptr);
}

TEST(Replies, BigOrders) {
    const Bytes b = body("IlvoRealtime");
    const auto& r = ReadReply<TjmwResponse_IlvoRealtime>(b.data(), static_cast<uint32_t>(b.size()));
    // Here the single record carries its own date and time, and Record() gives a reference, as
    // there is no index that could be out of range.
    EXPECT_EQ(val(r.Record().Date), 20240105u);
    EXPECT_EQ(val(r.Record().Time), 100500u);
    EXPECT_EQ(r.Record().Code.ToString(), "000001");
    // The four amounts are 1, 2, 3 and 4 million, so the last one also shows that the three before
    // it have the right width. Whole numbers of this size are exact in a float.
    EXPECT_EQ(float(r.Record().AllSell), 4e6f);

    const Bytes f = body("IlvoDetaill_Full");
    const auto& full = ReadReply<TjmwResponse_IlvoDetaill_Full>(f.data(), static_cast<uint32_t>(f.size()));
    EXPECT_EQ(full.GetRecords(1)->Code.ToString(), "600036");
    // Entries are 26 bytes, a 10-byte code and four numbers. The second one holds 20 to 23, so 23
    // is the last number of the last entry and lies at the very end of the body.
    EXPECT_EQ(float(full.GetRecords(1)->AllSell), 23.0f);
}

TEST(Replies, SectorsAndTheirRangeErrors) {
    const Bytes n = body("PlateCodeName");
    const auto& names = ReadReply<TjmwResponse_PlateCodeName>(n.data(), static_cast<uint32_t>(n.size()));
    // Two characters take 4 of the 8 bytes and the rest are zeros, so this text ends at its first
    // zero byte and not at the width of the field.
    EXPECT_EQ(names.GetRecords(0)->Name.ToUtf8(), "银行");
    EXPECT_EQ(names.GetRecords(1), nullptr);

    const Bytes m = body("PlateStockDetail");
    const auto& members = ReadReply<TjmwResponse_PlateStockDetail>(m.data(), static_cast<uint32_t>(m.size()));
    EXPECT_EQ(members.Code.ToString(), "880001");
    // An entry is a market byte and six digits, and ToString puts the market in front as letters:
    // 2 gives "SZ" here, and 1 gives "SH" in the PlateStock check below.
    EXPECT_EQ(members.GetRecords(1)->ToString(), "SZ000001");
    try {
        // Index 2 is the first one past the two entries. This getter throws std::out_of_range
        // where the sector names returned null, and the line after it is reached only if nothing
        // was thrown.
        members.GetRecords(2);
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        // The whole message is compared, so changing its wording breaks this test.
        EXPECT_STREQ(e.what(), "TjmwResponse_PlateStockDetail 索引超出范围");
    }

    const Bytes s = body("PlateStock");
    const auto& stocks = ReadReply<TjmwResponse_PlateStock>(s.data(), static_cast<uint32_t>(s.size()));
    // This is the entry's own count, the number of codes filled in its fixed array. It is separate
    // from the reply's Count, which is 1 here and says how many entries follow.
    EXPECT_EQ(val(stocks.GetRecords(0)->Count), 2);
    EXPECT_EQ(stocks.GetRecords(0)->StockCodes[0].ToString(), "SH600000");
    try {
        // The lower bound is tried here and the upper bound in the check above, both with the same
        // kind of message.
        stocks.GetRecords(-1);
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "TjmwResponse_PlateStock 索引超出范围");
    }
}

TEST(Replies, PointsScoresAndExRights) {
    const Bytes p = body("BSPoint");
    const auto& points = ReadReply<TjmwResponse_BSPoint>(p.data(), static_cast<uint32_t>(p.size()));
    EXPECT_EQ(val(points.StartIndex), 5);
    EXPECT_EQ(val(points.CheckDate), 20240104u);
    // Entries are 5 bytes, a 4-byte date and a 1-byte type, with no padding. A compiler's usual
    // alignment would make them 8 bytes and put entry 1 in the wrong place, so the record has to
    // stay packed.
    EXPECT_EQ(val(points.GetDayData(1)->Date), 20240103u);
    EXPECT_EQ(val(points.GetDayData(1)->ZType), 2);

    const Bytes s = body("ScoreDayData");
    const auto& scores = ReadReply<TjmwResponse_ScoreDayData>(s.data(), static_cast<uint32_t>(s.size()));
    // Index and the day count are neighbours of equal width. The sample gives them 3 and 2, so
    // reading one for the other would fail.
    EXPECT_EQ(val(scores.Index), 3);
    EXPECT_EQ(val(scores.GetDayData(0)->Score), 75.5f);
    // Train is the last field of the last 10-byte entry, so it comes out as 4 only if the sizes of
    // all fields before it are right.
    EXPECT_EQ(val(scores.GetDayData(1)->Train), 4);

    const Bytes c = body("CQ");
    const auto& cq = ReadReply<TjmwResponse_CQ>(c.data(), static_cast<uint32_t>(c.size()));
    EXPECT_EQ(val(cq.Index), 41);
    EXPECT_EQ(cq.GetRecords(1)->Code.ToString(), "000001");
    EXPECT_EQ(val(cq.GetRecords(1)->Market), 2);
    // The first of the five numbers in the entry. The two entries hold 0.5 and 0.25 there, so an
    // answer taken from the wrong entry is noticed.
    EXPECT_EQ(val(cq.GetRecords(1)->Dividend), 0.25f);
    try {
        // The count itself is the smallest index that has to be refused, since valid ones run from
        // 0 to Count - 1.
        cq.GetRecords(cq.Count);
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "TjmwResponse_CQ.GetRecords 超出索引");
    }
    EXPECT_THROW(cq.GetRecords(-1), std::out_of_range);
}

TEST(Replies, SqlReplyText) {
    const Bytes b = body("SQL2");
    const auto& r = ReadReply<TjmwResponse_SQL2>(b.data(), static_cast<uint32_t>(b.size()));
    EXPECT_EQ(val(r.WParam), 4);
    EXPECT_EQ(val(r.LParam), 9);
    // Stored as 32 hex digits and a zero byte, 33 bytes in all, which puts the date behind it at
    // the odd offset 41.
    EXPECT_EQ(r.MD5(), "0d0e2c89da35ec2581d004675eae1255");
    EXPECT_EQ(val(r.Date), 20240105u);
    EXPECT_EQ(val(r.Time), 93000u);
    // The text comes back in its stored encoding, with no conversion to UTF-8, so it is compared
    // byte for byte. The stored length is 11 and counts the final zero byte, which is not part of
    // the result.
    EXPECT_EQ(r.ReadData(), "\xBC\xD7\xA7\xA4\xD2\xD2\xA7\xA4\xA6\xA5");  // 甲Г乙ГΕ in GBK

    // A text whose zero byte comes early stops there; one without stops at its length.
    Bytes early = b;
    // The text starts at 4 + 4 + 33 + 4 + 4 + 4 = 53. Clearing its third byte leaves one GBK
    // character of two bytes.
    early[53 + 2] = 0;
    EXPECT_EQ(ReadReply<TjmwResponse_SQL2>(early.data(), static_cast<uint32_t>(early.size())).ReadData(),
              "\xBC\xD7");
    Bytes noZero = b;
    // The last byte of the body is the text's zero byte. With it overwritten, all 11 bytes of the
    // stored length count as text, and reading has to stop there because the buffer ends too.
    noZero.back() = 'x';
    EXPECT_EQ(
        ReadReply<TjmwResponse_SQL2>(noZero.data(), static_cast<uint32_t>(noZero.size())).ReadData().size(),
        11u);

    // Server side: the same body written from its parts.
    Bytes out(b.size(), 0xCC);
    // The buffer was filled with 0xCC, so a byte that no statement below writes would differ from
    // the sample. That includes the zero bytes behind the digest and the text.
    auto& w = *reinterpret_cast<TjmwResponse_SQL2*>(out.data());
    w.WParam = 4;
    w.LParam = 9;
    w.Date = 20240105;
    w.Time = 93000;
    // Takes the query text and stores its digest, not the text itself. The result has to be the
    // digest that the sample carries and that was read above.
    w.WriteMD5("sp_jmw_pool 1,16");
    // Writes the length as well as the text: 10 bytes are passed in, and the stored length is 11
    // with the zero byte.
    w.WriteData("\xBC\xD7\xA7\xA4\xD2\xD2\xA7\xA4\xA6\xA5");
    EXPECT_EQ(out, b);
}

TEST(Replies, LoginReplies) {
    const Bytes login = packetOf(body("Login"), 1, 255);
    uint32_t a = 0;
    int32_t level = 0;
    TDateTime t = 0;
    std::string text;
    // Before the numbers come three strings with 2-byte lengths, taking 5, 5 and 6 bytes. The
    // unpacker has to step over them by their lengths to find the 7 and the 5 behind them.
    TjmwPackToClient::Unpack_Login(login.data(), static_cast<uint32_t>(login.size()), a, level, t, text);
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(level, 5);
    // The whole part of a TDateTime counts days and the fraction is the part of the day, so .5 is
    // noon. Both parts are exact in a double, which allows plain equality.
    EXPECT_EQ(t, 45296.5);
    EXPECT_EQ(text, "\xBB\xB6\xD3\xAD");  // 欢迎

    const Bytes loginNew = packetOf(body("LoginNew"), 7, 255);
    // The results are cleared because the second packet holds the same values as the first;
    // without this, an unpacker that set nothing would still pass.
    a = 0;
    level = 0;
    t = 0;
    TjmwPackToClient::Unpack_Login_New(loginNew.data(), static_cast<uint32_t>(loginNew.size()), a, level, t);
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(level, 5);
    EXPECT_EQ(t, 45296.5);
    const auto& modules =
        ReadReplyPackage<TjmwResponse_LoginNew>(loginNew.data(), static_cast<uint32_t>(loginNew.size()));
    EXPECT_EQ(std::string(modules.GetModules(1)->Name), "Vosk");
    EXPECT_EQ(val(modules.GetModules(1)->Date), 20250630u);
    EXPECT_EQ(modules.GetModules(2), nullptr);
    // The strings and numbers start behind the 15-byte header, the 2-byte module count and two
    // modules of 24 bytes. The comparison is of addresses, so it also shows that the reply is a
    // view of the packet and not a copy.
    EXPECT_EQ(modules.GetExtData(), loginNew.data() + 15 + 2 + 48);

    // 14 bytes are one short of the header, so the size has to be checked before any header field
    // is used.
    EXPECT_THROW(TjmwPackToClient::Unpack_Login(login.data(), 14, a, level, t, text), EWireError);
    // 16 bytes hold the header and half of the module count, so a complete header alone is not
    // enough.
    EXPECT_THROW(ReadReplyPackage<TjmwResponse_LoginNew>(loginNew.data(), 16), EWireError);
}

}  // namespace
