// A terminal without windows, as a process of its own, for the tests that kill it: the data
// module over a program folder with the real protocol libraries, logged in to quote-server as
// the demo account; after the after-login requests (code tables, ex-rights) it asks for what the
// chart asks of each stock named (day bars, buy/sell points, scores, big-order days), then for one
// reply text whose cache file marks that every reply before it has been written. With VELMORA_CRASH_AT naming
// a write of the store it dies there.
//
//   terminalRun PROGRAM_DIR PORT [MARKET:CODE ...]
//
// Ends with 0 once everything it asked for is in the store, 2 when that does not come in time,
// 3 when the data module cannot start.
//
// The store's headers use the word Qt defines as a keyword macro: they come first.
#include "stkFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppHost.h"
#include "FrameworkLog.h"
#include "Global.h"
#include "JMW_Protocol_V2_Requests.h"
#include "MD5.h"
#include "udmMain.h"

namespace {

constexpr int kWaitMs = 60000;  // generous: the tests run beside many others
// The reply text asked for last; its cache file is the sign that the replies before it are in.
const std::string kBarrier = "exec velmora_store_barrier";

bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > kWaitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

bool send(std::span<uint8_t> buf, uint32_t n, const char* what) {
    if (n != 0 && SendData(buf.data(), n)) return true;
    std::fprintf(stderr, "terminalRun: %s not sent\n", what);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: terminalRun PROGRAM_DIR PORT [MARKET:CODE ...]\n");
        return 3;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::filesystem::path dir = argv[1];
    const quint16 port = quint16(std::atoi(argv[2]));

    TGlobalState& g = Global();
    g.G_UserID = QStringLiteral("demo");
    g.G_UserPswd = QStringLiteral("demo");
    g.G_Version = QStringLiteral("3.0.1");
    g.G_Path_Cache = QString::fromStdString((dir / "Data/Cache").string()) + QLatin1Char('/');
    SetMessageBoxProc([](const QString& text, const QString& caption, TMsgIcon) {
        std::fprintf(stderr, "terminalRun: %s: %s\n", caption.toUtf8().constData(),
                     text.toUtf8().constData());
    });

    TdmMain dm(dir, nullptr);
    if (!dm.InitSocketEnv()) return 3;
    dm.Login(QStringLiteral("127.0.0.1"), port);
    if (!waitFor([&] { return g.G_SocketState == TSocketState::ssLogon; })) {
        std::fprintf(stderr, "terminalRun: no login\n");
        return 2;
    }

    std::vector<uint8_t> buf(16385);
    const TjmwPackageOptions options(3);
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const uint8_t market = uint8_t(arg[0] - '0');
        const std::string code = arg.substr(2);
        TClientFileManater* store = market == MARKET_SH ? g.G_FileManager_SH : g.G_FileManager_SZ;
        // What the chart asks: the bars after those the stock's file holds; its buy/sell points,
        // scores and big-order days whole.
        uint32_t last = 0, count = 0;
        store->Day()->GetLastDate(code, last, count);
        if (!send(buf, TjmwPackFromClient::DayData(buf, market, code, count, last, options), "day bars") ||
            !send(buf, TjmwPackFromClient::BuySellPoint(buf, code, market, 0, 0, 0, options),
                  "buy/sell points") ||
            !send(buf, TjmwPackFromClient::ScoreDayData(buf, market, code, 0, 0, 0, options), "scores") ||
            !send(buf, TjmwPackFromClient::IlvoDayData(buf, market, code, 0, 0, options), "big-order days"))
            return 2;
    }
    const std::filesystem::path barrier = dir / "Data/Cache" / SQLDigest(kBarrier);
    std::error_code ec;
    std::filesystem::remove(barrier, ec);
    if (!send(buf, TjmwPackFromClient::SQL2(buf, 0, 0, 0, 0, kBarrier, options), "barrier")) return 2;
    if (!waitFor([&] { return std::filesystem::exists(barrier); })) {
        std::fprintf(stderr, "terminalRun: the replies did not all come\n");
        return 2;
    }
    std::filesystem::remove(barrier, ec);
    return 0;
}
