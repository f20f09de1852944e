// The response-time test of the login dialog: the column texts, the echo request over ICMP where
// the system allows it and the TCP connect time otherwise, against the real quote-server on
// 127.0.0.1 and a loopback port nobody listens on, and the chosen area going back to the login
// dialog.
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

#include "PingClient.h"
#include "appTestSupport.h"
#include "quoteServerProcess.h"
#include "ufmLogin.h"
#include "ufmPing.h"

namespace fs = std::filesystem;

namespace {

// Checks response times at three levels: the text for one result, the client that sends a request,
// and the dialog that fills a row per server. Only the text test does without PingPeers, which
// gives each test its own running server and one port that refuses. A request carries a sequence
// number that comes back in the Replied signal, and the tests keep the event loop turning until
// that signal or the dialog's ReplCount shows the result. The last test works the dialog modally,
// so its steps are queued before the click that blocks.
TEST(PingText, ATimeoutIsNeverShownAsLessThanAMillisecond) {
    struct {
        TPingStatus status;
        int ms;
        const char* text;
    } cases[] = {
        {TPingStatus::psReply, 0, "<1 毫秒"},
        {TPingStatus::psReply, 1, "1 毫秒"},
        {TPingStatus::psReply, 37, "37 毫秒"},
        {TPingStatus::psTimeout, 0, "超时"},  // an instant failure (refused) has no time either
        {TPingStatus::psTimeout, 5000, "超时"},
    };
    // The time counts only for a reply: a timeout gives the same text for 0 and for 5000 ms, while
    // a reply of 0 ms becomes "<1 毫秒".
    for (const auto& c : cases)
        EXPECT_EQ(PingReplyText(c.status, c.ms).toStdString(), c.text) << int(c.status) << " " << c.ms;
}

// The real quote-server on a free loopback port, over an empty database of its own.
class PingPeers : public AppTest {
protected:
    // A failed ASSERT here skips the test body, but gtest still calls TearDown, so server may
    // still be null there.
    void SetUp() override {
        AppTest::SetUp();
        // A small database from the sample generator program (its code stays out of this test).
        QProcess gen;
        gen.start(QStringLiteral(SAMPLE_GEN_EXE),
                  {QStringLiteral("--out"), QString::fromStdString((dir / "quotes.db").string()),
                   QStringLiteral("--stocks"), QStringLiteral("2"), QStringLiteral("--days"),
                   QStringLiteral("60")});
        // The generator must have ended before the server opens the same quotes.db. The exit code
        // also has a meaning only after that.
        ASSERT_TRUE(gen.waitForFinished(60000));
        ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
        quoteserver::QuoteServerProcess::Options o;
        o.exe = QUOTE_SERVER_EXE;
        o.db = (dir / "quotes.db").string();
        server = std::make_unique<quoteserver::QuoteServerProcess>(o);
        ASSERT_NO_THROW(server->start());
        // The probe closes when SetUp returns, so connections made by the tests are refused. The
        // port has to be read while it still listens, since serverPort() gives 0 afterwards.
        QTcpServer probe;  // a port that was free a moment ago: nothing listens there
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        unusedPort = probe.serverPort();
    }
    void TearDown() override {
        if (server) server->stop();
        AppTest::TearDown();
    }
    // The -1 defaults tell an answer that never came from a real one, whose number and time the
    // Replied signal sets.
    struct TReply {
        int seq = -1;
        TPingStatus status = TPingStatus::psTimeout;
        int ms = -1;
    };
    // Sends one request and turns the event loop until its reply. The lambda holds references to
    // the locals r and count, so it must be disconnected before they go out of scope. The same
    // client can then be used again, as the tests do.
    TReply pingOnce(TPingClient& c, const QString& host, quint16 port, int seq) {
        TReply r;
        int count = 0;
        QObject::connect(&c, &TPingClient::Replied, &c, [&](int s, TPingStatus st, int ms) {
            r = {s, st, ms};
            ++count;
        });
        // The signal is connected before this call, so even an immediate reply is counted.
        c.Ping(host, port, seq);
        EXPECT_TRUE(spinUntil([&] { return count > 0; }, 60000));
        // Another 20 ms of events gives a wrong second reply the chance to arrive before the count
        // is checked.
        spinFor(20);
        EXPECT_EQ(count, 1);  // one reply per request
        // Drops every connection made from this client's signals, not only the one above.
        c.disconnect();
        return r;
    }
    // Row 1 gets the port that refuses, the other rows the real server: n = 3 gives answer,
    // refusal, answer. n may be at most 3, the number of names.
    void writeServers(int n) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Servers>\n";
        const char* names[] = {"电信一", "网通二", "移动三"};
        for (int i = 0; i < n; ++i) {
            const quint16 port = i == 1 ? unusedPort : server->port();
            xml += std::string("  <area name=\"") + names[i] + "\"><Srv host=\"127.0.0.1\" port=\"" +
                   std::to_string(port) + "\"/></area>\n";
        }
        writeFile("Config/Servers.xml", xml + "</Servers>\n");
    }
    std::unique_ptr<quoteserver::QuoteServerProcess> server;
    quint16 unusedPort = 0;
};

TEST_F(PingPeers, TcpFallbackTimesTheServerAndCountsARefusalAsNoReply) {
    TPingClient c;
    c.SetMode(TPingClient::TMode::pmTcp);
    const TReply up = pingOnce(c, QStringLiteral("127.0.0.1"), server->port(), 7);
    EXPECT_EQ(up.seq, 7);
    EXPECT_EQ(up.status, TPingStatus::psReply);
    EXPECT_GE(up.ms, 0);
    EXPECT_FALSE(c.LastUsedIcmp());
    const TReply down = pingOnce(c, QStringLiteral("127.0.0.1"), unusedPort, 8);
    EXPECT_EQ(down.seq, 8);
    EXPECT_EQ(down.status, TPingStatus::psTimeout);
    EXPECT_EQ(PingReplyText(down.status, down.ms).toStdString(), "超时");
    // A host name goes through the resolver first.
    const TReply named = pingOnce(c, QStringLiteral("localhost"), server->port(), 9);
    EXPECT_EQ(named.status, TPingStatus::psReply);
}

// No mode is set, so the client chooses for itself. The server's port is passed because the TCP
// way needs it. The first checks hold on both kinds of system, and only the pure ICMP part is
// skipped.
TEST_F(PingPeers, AutoModeUsesIcmpWhereAllowedAndTheTcpTimeElsewhere) {
    TPingClient c;
    const TReply r = pingOnce(c, QStringLiteral("127.0.0.1"), server->port(), 3);
    EXPECT_EQ(r.status, TPingStatus::psReply);
    EXPECT_EQ(c.LastUsedIcmp(), TPingClient::IcmpAvailable());
    if (!TPingClient::IcmpAvailable())
        GTEST_SKIP() << "ICMP datagram sockets not allowed (net.ipv4.ping_group_range)";
    TPingClient icmp;
    icmp.SetMode(TPingClient::TMode::pmIcmp);
    // Port 0 will do because an ICMP echo has no port.
    EXPECT_EQ(pingOnce(icmp, QStringLiteral("127.0.0.1"), 0, 4).status, TPingStatus::psReply);
}

TEST_F(PingPeers, ANewRequestDropsTheRunningOneWithoutAReply) {
    TPingClient c;
    c.SetMode(TPingClient::TMode::pmTcp);
    std::vector<int> seqs;
    QObject::connect(&c, &TPingClient::Replied, &c, [&](int s, TPingStatus, int) { seqs.push_back(s); });
    c.Ping(QStringLiteral("127.0.0.1"), server->port(), 1);
    // The second request follows before the event loop is turned in between, so the first is still
    // pending when it is replaced.
    c.Ping(QStringLiteral("127.0.0.1"), server->port(), 2);
    ASSERT_TRUE(spinUntil([&] { return !seqs.empty(); }, 60000));
    // Waits on after the first signal: a late reply for request 1 would make the list differ from
    // {2}.
    spinFor(50);
    EXPECT_EQ(seqs, std::vector<int>{2});
}

TEST_F(PingPeers, LinesAreFilledInOrderBySequenceNumber) {
    writeServers(3);
    // Declared before dlg and so destroyed after it, because the dialog is given only the raw
    // pointer.
    auto servers = databinding::LoadServers(dir / "Config/Servers.xml");
    TfmPingServer dlg;
    dlg.icmp1->SetMode(TPingClient::TMode::pmTcp);
    dlg.SetServers(servers.get());
    ASSERT_EQ(dlg.lv1->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.lv1->topLevelItem(1)->text(0).toStdString(), "网通二");
    EXPECT_TRUE(dlg.lv1->topLevelItem(0)->text(1).isEmpty());
    dlg.actPing->trigger();
    // ReplCount also counts lines that end in a timeout, so it reaches 3 with only two real
    // replies.
    ASSERT_TRUE(spinUntil([&] { return dlg.ReplCount == 3; }, 60000));
    EXPECT_TRUE(dlg.lv1->topLevelItem(0)->text(1).endsWith(QString::fromUtf8("毫秒")));
    EXPECT_EQ(dlg.lv1->topLevelItem(1)->text(1).toStdString(), "超时");
    EXPECT_TRUE(dlg.lv1->topLevelItem(2)->text(1).endsWith(QString::fromUtf8("毫秒")));
    EXPECT_EQ(dlg.lv1->topLevelItem(1)->data(0, Qt::UserRole).toInt(), -1);
    // "重新测试" starts over from the first line.
    dlg.actPing->trigger();
    // Checked before events run again: the trigger itself must clear the count and the old texts.
    EXPECT_EQ(dlg.ReplCount, 0);
    EXPECT_TRUE(dlg.lv1->topLevelItem(2)->text(1).isEmpty());
    ASSERT_TRUE(spinUntil([&] { return dlg.ReplCount == 3; }, 60000));

    // Setting the same size marks it as chosen, so show() does not adjust the dialog to its
    // contents.
    dlg.resize(dlg.size());
    dlg.show();
    spinFor(50);
    const QImage picture = dlg.grab().toImage();
    // save() does not create missing folders.
    fs::create_directories(fs::current_path() / "artifacts");
    EXPECT_TRUE(picture.save(
        QString::fromStdString((fs::current_path() / "artifacts" / "ping-dialog.png").string())));
}

TEST_F(PingPeers, TheChosenLineBecomesTheLoginDialogsArea) {
    writeServers(3);
    writeFile("Config/Version.xml",
              "<lastversion><version>V3.0a</version><update>2012-05-01</update></lastversion>");
    TfmLogin login;
    login.LoadLoginData();
    ASSERT_EQ(login.lstServer->currentRow(), 0);
    ASSERT_TRUE(login.btn3->isEnabled());
    bool selectWasOffFirst = false;
    // Queued before the click, because btn3 opens the dialog modally and click() returns only when
    // it closes. The timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TfmPingServer*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        // Taken before a line is chosen. As it starts false, the check after the click also proves
        // that the timer's code ran.
        selectWasOffFirst = !dlg->btnSelect->isEnabled() && !dlg->actSelect->isEnabled();
        dlg->lv1->setCurrentItem(dlg->lv1->topLevelItem(2));
        EXPECT_TRUE(dlg->btnSelect->isEnabled());
        dlg->btnSelect->click();
    });
    login.btn3->click();
    EXPECT_TRUE(selectWasOffFirst);
    EXPECT_EQ(login.lstServer->currentRow(), 2);

    // The close button returns no choice: the login dialog keeps its line.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TfmPingServer*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->lv1->setCurrentItem(dlg->lv1->topLevelItem(0));
        dlg->btnClose->click();
    });
    login.btn3->click();
    EXPECT_EQ(login.lstServer->currentRow(), 2);
}

}  // namespace
