// The process-wide state: the reply-cache name rule against an independent MD5, the cache file
// written whole and read back, the commentary phrases, and the send path on loopback.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Global.h"
#include "JMW_Protocol_V2.h"
#include "JMW_Protocol_V2_Replies.h"
#include "TestSupport.h"
#include "gbkText.h"
#include "socketClient.h"
#include "testDir.h"

namespace {

using testsupport::waitUntil;

// md5sum of the text as the shell's iconv turns it into GBK: an outside reference for the name.
std::string shellDigest(const std::string& preparedUtf8) {
    // The text goes through a file, so no shell quoting can alter it. The stream is a temporary
    // that closes at the end of its statement, so the file is complete before the shell command
    // reads it.
    const auto dir = freshTestDir("velmora-global-md5-");
    const auto in = dir / "text";
    std::ofstream(in, std::ios::binary) << preparedUtf8;
    const std::string cmd = "iconv -f UTF-8 -t GBK '" + in.string() + "' | md5sum";
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[64] = {};
    // md5sum prints 32 hex digits followed by the input's name, so 32 bytes are exactly the
    // digest. If the pipe cannot be opened, n stays 0 and the result is an empty string.
    const size_t n = p ? std::fread(buf, 1, 32, p) : 0;
    if (p) ::pclose(p);
    return std::string(buf, n);
}

// A cached reply as the dispatcher keeps it: the decoded command-93 packet, laid out by hand.
QByteArray cachedReply(const std::string& name, const std::string& gbkText, uint32_t date, uint32_t time) {
    QByteArray b;
    auto put32 = [&](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    // The length counts the whole packet. 15 bytes run from the F0 F0 marker through the tag, and
    // 53 cover WParam and LParam (8), the name field (33), date, time and text size (12). With a
    // 7-byte text that is 15 + 53 + 7 + 1 = 76, the size of the finished array.
    const uint32_t length = 15 + 53 + uint32_t(gbkText.size()) + 1;
    b.append("\xF0\xF0", 2);
    put32(length);
    b.append(char(0));        // options
    put32(0);                 // check value
    b.append(char(2));        // route
    // The explicit size matters here: the command is two bytes, low byte first, and its high byte
    // is zero, so an append that stopped at the first NUL would lose it.
    b.append("\x5D\x00", 2);  // 93
    b.append(char(1));        // tag
    put32(1);                 // WParam
    put32(7);                 // LParam
    // The name field is 33 bytes: 32 digits and the NUL left over from the fill. The copy below
    // reads 32 bytes unconditionally, so the name passed in must be at least that long.
    QByteArray md5(33, '\0');
    std::memcpy(md5.data(), name.data(), 32);
    b.append(md5);
    put32(date);
    put32(time);
    put32(uint32_t(gbkText.size()) + 1);
    b.append(gbkText.data(), qsizetype(gbkText.size()));
    b.append('\0');
    return b;
}

// Points the process-wide cache path at a fresh folder for each test and puts the old path back
// afterwards, so tests neither see each other's replies nor leave later ones reading from a test
// folder. The path ends in a slash, and the Data/Cache folders are not created here.
class GlobalCache : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        dir = freshTestDir("velmora-global-");
        saved = Global().G_Path_Cache;
        Global().G_Path_Cache = QString::fromStdString((dir / "Data" / "Cache").string()) + "/";
    }
    void TearDown() override { Global().G_Path_Cache = saved; }
    std::filesystem::path dir;
    QString saved;
};

}  // namespace

// Both spellings reduce to EXECSP_JMW_QUOTE'SH600000', so they share one cache file. The second
// check makes sure the parameters still count.
TEST(GlobalCacheName, BlanksAndAsciiCaseDoNotChangeTheName) {
    EXPECT_EQ(ReplyCacheName("exec sp_jmw_Quote 'sh600000'"),
              ReplyCacheName("EXEC SP_JMW_QUOTE'SH600000'  "));
    EXPECT_NE(ReplyCacheName("exec sp_a 1"), ReplyCacheName("exec sp_a 2"));
}

TEST(GlobalCacheName, MatchesMd5sumOfThePreparedGbkText) {
    // Full-width 'ａ' and Greek 'α' are letters outside ASCII and keep their case; 乤 is GBK 81 61,
    // whose trail byte looks like 'a' and must not be folded.
    struct Case {
        const char* request;
        const char* prepared;
    } cases[] = {
        {"exec sp_jmw_diag 'sh600000', 16", "EXECSP_JMW_DIAG'SH600000',16"},
        {"sp_jmw_获取股票代码表_sh", "SP_JMW_获取股票代码表_SH"},
        {"select ａα 乤 from x", "SELECTａα乤FROMX"},
    };
    for (const auto& c : cases) {
        const std::string ours = ReplyCacheName(QString::fromUtf8(c.request));
        EXPECT_EQ(ours, shellDigest(c.prepared)) << c.request;
        // Also rules out two empty strings passing as a match when the shell pipe gives nothing.
        EXPECT_EQ(ours.size(), 32u);
    }
}

TEST_F(GlobalCache, ReplyIsWrittenWholeAndReadBackAsTextWithOneZero) {
    const QString sql = QString::fromUtf8("exec sp_jmw_news '600000'");
    const std::string name = ReplyCacheName(sql);
    const std::string text = platform::utf8ToGbk("标题Г2026-12-17ГΕ");
    const QByteArray file = cachedReply(name, text, 20261217, 93000);
    ASSERT_TRUE(WriteReplyCacheFile(name, file.constData(), uint32_t(file.size())));

    QByteArray onDisk;
    ASSERT_TRUE(ReadReplyCacheFile(name, onDisk));
    // The file holds the complete packet, header included; taking it apart is left to
    // LoadLocalData.
    EXPECT_EQ(onDisk, file);
    // Only the finished file is left in the folder: no temporary beside it.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir / "Data" / "Cache")) {
        ++entries;
        EXPECT_EQ(e.path().filename().string(), name);
    }
    EXPECT_EQ(entries, 1);

    QByteArray data;
    // The request is spelled with other blanks and case than the one that named the file, so this
    // also proves that lookup goes through the same name rule. The result is the text and its
    // terminator, without header or record fields.
    ASSERT_TRUE(LoadLocalData(QString::fromUtf8("EXEC  SP_JMW_NEWS'600000'"), data));
    EXPECT_EQ(data, QByteArray(text.data(), qsizetype(text.size())) + QByteArray(1, '\0'));
}

TEST_F(GlobalCache, BadNamesAndDamagedFilesAreRefused) {
    // A valid name is 32 lowercase hex digits. Two of these have the right length and fail on
    // their characters alone, the uppercase half and the final 'g'; the path shows that a name
    // cannot lead out of the cache folder.
    const char* names[] = {"", "0123", "0123456789abcdef0123456789ABCDEF", "../../../../../../../../tmp/xx",
                           "0123456789abcdef0123456789abcdeg"};
    for (const char* n : names) {
        EXPECT_TRUE(ReplyCacheFile(n).isEmpty()) << n;
        EXPECT_FALSE(WriteReplyCacheFile(n, "x", 1)) << n;
    }

    const QString sql = "exec sp_short";
    const std::string name = ReplyCacheName(sql);
    QByteArray file = cachedReply(name, "abcГΕ", 1, 2);
    // Cut inside the text, inside the record and inside the packet header.
    for (int keep : {int(file.size()) - 3, 40, 10, 0}) {
        // Writing succeeds for any content, as the writer checks the name and not the packet. Each
        // pass replaces the file of the pass before.
        ASSERT_TRUE(WriteReplyCacheFile(name, file.constData(), uint32_t(keep)));
        QByteArray data("unchanged");
        EXPECT_FALSE(LoadLocalData(sql, data)) << keep;
        // A failed load must leave the caller's buffer as it was.
        EXPECT_EQ(data, QByteArray("unchanged"));
    }
    QByteArray none;
    EXPECT_FALSE(LoadLocalData("exec sp_never_cached", none));
}

TEST(GlobalTextResult, BandsAndPhraseChoice) {
    // Day and numeric code are added, and the remainder by the number of phrases picks one. The
    // scores probe the band edges: 49.9 still belongs to the first band, 50.0 opens the next,
    // 101.5 is in the last and 102.0 has no phrase. Scores outside the bands and negative sums
    // give an empty text.
    struct Case {
        float score;
        bool up;
        const char* code;
        int day;
        const char* expected;
    } cases[] = {
        {49.9f, true, "0", 1, "蓄势待发，放量上探，密切跟踪"},         // 0-49, (1+0)%3
        {50.0f, false, "600000", 10, "消化抛压，夯实为主，建议观望"},  // 50-59, 600010 % 9 = 7
        {101.5f, true, "2", 3, "连续拔高，风险已大，控制仓位"},        // 90-101, 5%5
        {85.0f, false, "abc", 7, "上涨乏力，关注支撑，严控仓位"},      // not a number counts 0: 7 % 4 = 3
        {102.0f, true, "1", 1, ""},
        {-3.0f, true, "1", 1, ""},
        {60.0f, true, "-100", 5, ""},  // negative sum
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTextResultForDay(QString::fromUtf8(c.code), c.score, c.up, c.day).toStdString(),
                  std::string(c.expected))
            << c.score << " " << c.code;
}

TEST(GlobalSend, WithoutAConnectedClientNothingIsSentAndTheCallerIsTold) {
    testApp();
    TSocketClientEx* saved = Global().Client;
    Global().Client = nullptr;
    EXPECT_FALSE(SendData("abc", 3));
    TSocketClientEx idle;
    Global().Client = &idle;
    EXPECT_FALSE(SendData("abc", 3));
    // The global pointer must be put back before the local client goes out of scope, or it would
    // dangle for later tests.
    Global().Client = saved;
}

TEST(GlobalSend, PacketsFromTwoThreadsArriveWholeAndInOrderPerThread) {
    testApp();
    QTcpServer server;
    // Port 0 lets the system choose a free port, which the client then asks the server for.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* peer = nullptr;
    QByteArray received;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        // TCP delivers a byte stream, so one read may hold part of a packet or several. The bytes
        // are just collected here and cut into packets at the end.
        QObject::connect(peer, &QTcpSocket::readyRead, [&] { received += peer->readAll(); });
    });

    TSocketClientEx client;
    client.Connect("127.0.0.1", server.serverPort());
    // The two ends become ready separately: the client may report its connection before the server
    // has accepted it and set peer.
    ASSERT_TRUE(waitUntil([&] { return client.Connected() && peer; }));
    TSocketClientEx* saved = Global().Client;
    Global().Client = &client;

    // Each packet: a thread letter and its number, 64 bytes long.
    constexpr int kPackets = 200;
    auto packet = [](char who, int i) {
        QByteArray p(64, who);
        // 1000 + i stays at four digits for all 200 packets, so the replacement keeps the size at
        // 64. Packet 7 of thread B reads B1007 followed by 59 more B's.
        p.replace(1, 4, QByteArray::number(1000 + i));
        return p;
    };
    std::thread other([&] {
        for (int i = 0; i < kPackets; ++i) {
            const QByteArray p = packet('B', i);
            EXPECT_TRUE(SendData(p.constData(), uint32_t(p.size())));
        }
    });
    for (int i = 0; i < kPackets; ++i) {
        const QByteArray p = packet('A', i);
        EXPECT_TRUE(SendData(p.constData(), uint32_t(p.size())));
        // The sockets live in this thread, so its event loop has to run for bytes to move while
        // both threads are sending.
        QCoreApplication::processEvents();
    }
    other.join();
    // Two threads with 200 packets of 64 bytes make 25600 bytes.
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2 * kPackets * 64; })) << received.size();
    Global().Client = saved;

    int next[2] = {0, 0};
    for (qsizetype at = 0; at < received.size(); at += 64) {
        const QByteArray p = received.mid(at, 64);
        ASSERT_TRUE(p[0] == 'A' || p[0] == 'B');
        const int who = p[0] == 'A' ? 0 : 1;
        // Comparing with the next expected packet of that letter checks wholeness and order at
        // once. The order between the two threads is left open, so each letter has its own
        // counter.
        EXPECT_EQ(p, packet(p[0], next[who])) << "packet interleaved at byte " << at;
        ++next[who];
    }
    EXPECT_EQ(next[0], kPackets);
    EXPECT_EQ(next[1], kPackets);
}
