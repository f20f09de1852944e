// The update program's own byte-level parts, without a socket or a window: URLs, the request
// text and the response assembler.
#include "HttpClientCore.h"
#include "HttpUtils.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---- URLs and the request ----

TEST(HttpUtils, SplitUrlUsesAWrittenPort) {
    // One URL and the parts expected from it. The parts of a refused URL are not compared, so
    // those rows leave them empty.
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        uint16_t port;
        const char* path;
    };
    // The accepted rows fix the defaults: no scheme means http, no port means 80, no path means
    // "/", a query right after the host gets a "/" before it, and an IPv6 host loses its brackets.
    // The refused rows have a port that is empty, not a number or outside 1 to 65535, another
    // scheme, or no host.
    const Case cases[] = {
        {"http://h/a/b/list.xml", true, "h", 80, "/a/b/list.xml"},
        {"http://h:8080/a/b/list.xml", true, "h", 8080, "/a/b/list.xml"},
        {"HTTP://127.0.0.1:65535/x?y=1", true, "127.0.0.1", 65535, "/x?y=1"},
        {"h/list.xml", true, "h", 80, "/list.xml"},
        {"http://h", true, "h", 80, "/"},
        {"http://h?q", true, "h", 80, "/?q"},
        {"http://[::1]:81/p", true, "::1", 81, "/p"},
        {"http://h:0/p", false, "", 0, ""},
        {"http://h:65536/p", false, "", 0, ""},
        {"http://h:/p", false, "", 0, ""},
        {"http://h:8x/p", false, "", 0, ""},
        {"https://h/p", false, "", 0, ""},
        {"ftp://h/p", false, "", 0, ""},
        {"http:///p", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so that a value left from the row before cannot pass for a result.
        std::string host, path;
        uint16_t port = 0;
        ASSERT_EQ(SplitUrl(c.url, host, port, path), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_EQ(host, c.host) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
        EXPECT_EQ(path, c.path) << c.url;
    }
    // The name is what follows the last slash of the path; a URL that ends in a slash, or has none
    // at all, gives an empty one.
    EXPECT_EQ(UrlFileName("http://h/a/b/list.xml"), "list.xml");
    EXPECT_EQ(UrlFileName("http://h/a/"), "");
    EXPECT_EQ(UrlFileName("list.xml"), "");
}

TEST(HttpRequest, TextOfTheUpdateProgramsRequests) {
    // The whole text is compared, so the order of the lines counts too. Port 80 is left out of
    // Host, and the zero range and empty strings add no lines.
    EXPECT_EQ(
        BuildRequest("h", 80, "/a/list.xml", 0, 0, "", ""),
        "GET /a/list.xml HTTP/1.1\r\nHost: h\r\nAccept: */*\r\n"
        "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\nConnection: Keep-Alive\r\n\r\n");
    EXPECT_EQ(BuildRequest("h", 8080, "/f", 100, 200, "http://r/", "c=1"),
              "GET /f HTTP/1.1\r\nHost: h:8080\r\nReferer: http://r/\r\nAccept: */*\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\nConnection: Keep-Alive\r\n"
              "Set Cookie:0 c=1\r\nRange: bytes=100-200\r\n\r\n");
    // An end before the start asks for everything from the start on: 100 and 50 become
    // "bytes=100-".
    EXPECT_NE(BuildRequest("h", 80, "/f", 100, 50, "", "").find("Range: bytes=100-\r\n"), std::string::npos);
}

// ---- response assembler ----

struct Piece {
    // What one call of the handler was given, copied so that a test can look at it after PushBuff
    // has returned.
    int id;
    std::string data;
    uint64_t receivedBefore;
    uint64_t bodyLength;
    std::string code;
};

// Feeds bytes to one assembler and records what comes out: a Piece for each call of the handler,
// and in ready the number of calls of the other callback, which the tests expect once per
// completed response. A test that needs another handler sets its own over the one from SetUp.
class Assembler : public ::testing::Test {
protected:
    void SetUp() override {
        b2p.SetOnFinishPack([this](TKelvBuffToHttpResponse*, const TKelvHttpMission& h,
                                   std::unique_ptr<TKelvMissionObject>&, const char* p, uint32_t n, void*) {
            pieces.push_back({h.ID, std::string(p, n), h.ReceivedLenth, h.BodyLength, h.ResponseCode});
        });
        b2p.SetCheckReadyToList([this] { ++ready; });
    }
    // Responses carry no id, so they are matched to missions in the order of queueing; the bytes
    // of a response are refused while nothing is queued.
    void queue(int id) {
        auto m = std::make_unique<TKelvHttpMission>();
        m->ID = id;
        b2p.Enqueue(std::move(m));
    }
    bool push(std::string_view s) { return b2p.PushBuff(s.data(), s.size()); }

    TKelvBuffToHttpResponse b2p;
    std::vector<Piece> pieces;
    int ready = 0;
};

TEST_F(Assembler, HeaderSplitOverTwoPiecesAndBodyWithIt) {
    queue(7);
    // The cut falls inside a header name, so nothing may be delivered until the second piece
    // completes the header.
    ASSERT_TRUE(push("HTTP/1.1 200 OK\r\nContent-Le"));
    EXPECT_TRUE(pieces.empty());
    ASSERT_TRUE(push("ngth: 5\r\n\r\nhello"));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].data, "hello");
    EXPECT_EQ(pieces[0].code, "200");
    EXPECT_EQ(pieces[0].bodyLength, 5u);
    EXPECT_EQ(ready, 1);
    // A completed mission leaves the queue.
    EXPECT_EQ(b2p.Count(), 0u);
}

TEST_F(Assembler, BodyInPiecesCarriesTheCountSoFar) {
    queue(1);
    // A header on its own makes no piece while body bytes are still to come, so the two pieces
    // below are "0123", with 0 bytes before it, and "456789", with 4.
    ASSERT_TRUE(push("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"));
    ASSERT_TRUE(push("0123"));
    ASSERT_TRUE(push("456789"));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].data, "0123");
    EXPECT_EQ(pieces[0].receivedBefore, 0u);
    EXPECT_EQ(pieces[1].data, "456789");
    EXPECT_EQ(pieces[1].receivedBefore, 4u);
    EXPECT_EQ(ready, 1);
}

TEST_F(Assembler, EmptyBodyCompletesWithItsHeader) {
    queue(1);
    ASSERT_TRUE(push("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    // The handler is called once even without body bytes; otherwise nobody would receive the
    // status of an empty response.
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].data, "");
    EXPECT_EQ(ready, 1);
}

TEST_F(Assembler, HeaderNamesInAnyCaseAndResponsesBackToBack) {
    queue(1);
    queue(2);
    // One push holds both responses: the length of 2 ends the first after "ab", and the next byte
    // starts the second. The blanks around the 3 are ignored, and a 404 is delivered like any
    // other response.
    ASSERT_TRUE(
        push("HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nabHTTP/1.0 404 Not Found\r\nCONTENT-LENGTH:  3 "
             "\r\n\r\nxyz"));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].data, "ab");
    EXPECT_EQ(pieces[1].id, 2);
    EXPECT_EQ(pieces[1].code, "404");
    EXPECT_EQ(pieces[1].data, "xyz");
    EXPECT_EQ(ready, 2);
}

TEST_F(Assembler, UnreadableStreamsAreRefused) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // Each error is only a part of the expected LastError() text, enough to show that the row was
    // refused for its own reason.
    const Case cases[] = {
        {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n", "bad Content-Length"},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", "bad Content-Length"},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", "conflicting"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         "Transfer-Encoding"},
        {"no length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nbody", "without Content-Length"},
        {"no status line", "hello world\r\n\r\n", "no HTTP response"},
        {"bad status code", "HTTP/1.1 2x0 OK\r\nContent-Length: 0\r\n\r\n", "malformed status"},
    };
    for (const Case& c : cases) {
        TKelvBuffToHttpResponse r;
        auto m = std::make_unique<TKelvHttpMission>();
        // With a mission queued, the refusal comes from the bytes and not from an empty queue.
        r.Enqueue(std::move(m));
        EXPECT_FALSE(r.PushBuff(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_NE(r.LastError().find(c.error), std::string::npos) << c.what << ": " << r.LastError();
    }
    // Bytes with nothing asked for.
    TKelvBuffToHttpResponse idle;
    EXPECT_FALSE(idle.PushBuff("HTTP/1.1 200 OK\r\n\r\n", 19));
    EXPECT_EQ(idle.LastError(), "MissionQueue Empty");
    // A header that never ends is not gathered without bound.
    TKelvBuffToHttpResponse big;
    big.Enqueue(std::make_unique<TKelvHttpMission>());
    // The filler alone is kMaxHeader bytes, so with the status line the text passes the limit
    // without ever reaching a blank line.
    std::string head = "HTTP/1.1 200 OK\r\nX: " + std::string(TKelvBuffToHttpResponse::kMaxHeader, 'a');
    EXPECT_FALSE(big.PushBuff(head.data(), head.size()));
}

TEST_F(Assembler, BytesBehindAResponseThatAreNoResponseAreRefused) {
    queue(1);
    queue(2);
    // A Content-Length three bytes short: "xyz" is no status line.
    EXPECT_FALSE(push("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabxyz"));
    // The first response was complete and had been delivered before the bytes behind it were
    // refused.
    EXPECT_EQ(pieces.size(), 1u);
}

TEST_F(Assembler, HandlerThatDropsEverythingStopsTheLoop) {
    queue(1);
    queue(2);
    // The handler empties the queue while PushBuff is still working on its first mission. PushBuff
    // must then leave that mission alone and return true, with nothing counted as completed.
    b2p.SetOnFinishPack([this](TKelvBuffToHttpResponse* s, const TKelvHttpMission&,
                               std::unique_ptr<TKelvMissionObject>&, const char*, uint32_t, void*) {
        pieces.push_back({});
        s->Clear();
    });
    EXPECT_TRUE(push("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab"));
    EXPECT_EQ(pieces.size(), 1u);
    EXPECT_EQ(b2p.Count(), 0u);
    EXPECT_EQ(ready, 0);
}

TEST_F(Assembler, MissionObjectIsFreedWhenTheResponseCompletes) {
    // Counts its living instances through the pointer, so the test sees when the assembler frees
    // one.
    struct Obj : TKelvMissionObject {
        int* alive;
        explicit Obj(int* a) : alive(a) { ++*alive; }
        ~Obj() override { --*alive; }
    };
    int alive = 0;
    queue(1);
    b2p.SetOnFinishPack([&](TKelvBuffToHttpResponse*, const TKelvHttpMission&,
                            std::unique_ptr<TKelvMissionObject>& o, const char*, uint32_t, void*) {
        // The slot comes by reference and stays with the mission between pieces: the first piece
        // fills it, later ones find it set.
        if (!o) o = std::make_unique<Obj>(&alive);
    });
    ASSERT_TRUE(push("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab"));
    EXPECT_EQ(alive, 1);
    // These two bytes complete the four, and the object has to be gone when PushBuff returns.
    ASSERT_TRUE(push("cd"));
    EXPECT_EQ(alive, 0);
    // Dropped with the queue as well.
    queue(2);
    ASSERT_TRUE(push("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab"));
    EXPECT_EQ(alive, 1);
    // Drops a response that is half received. The fixture's b2p outlives the local alive, so no
    // object may be left in it when the test body ends.
    b2p.Clear();
    EXPECT_EQ(alive, 0);
}

}  // namespace
