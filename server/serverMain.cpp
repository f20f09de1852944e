// quote-server: the substitute quote server.
//   quote-server --listen HOST:PORT --db FILE [--threads N] [--max-users N] [--push-ms N]
//                [--idle-seconds N] [--max-packet BYTES] [--max-login-packet BYTES]
//                [--max-inflate BYTES] [--packet-seconds N] [--receive-budget-mb N]
//                [--script FILE] [--quiet]
//                [--feed DIR [--feed-store DIR]] [--sync-store DIR]
//                [--site DIR [--site-listen HOST:PORT] [--token-prefix TEXT]]
//   quote-server --db FILE --add-user ID[:LEVEL]
// PORT may be 0: the line "listening HOST:PORT" on standard output names the bound port.
// --add-user registers an account (level 16 unless given) when the database has none of that
// ID, with the password read from the first line of standard input (never from the command
// line, where other users could see it), and ends; an existing account is left as it is.
// --feed watches DIR for the exchange quote files (show2003.dbf, sjshq.dbf): each new snapshot
// is converted into the store files under --feed-store (default DIR/store), written into the
// database and pushed to the terminals that registered the changed quotes.
// --sync-store keeps the per-stock stores under DIR (ex-rights, buy/sell points, PE bands,
// activity) in step with the database: a pass at start and one for each control command "sync".
// --site serves the sample information site in DIR (written by sample-gen --site) over HTTP on
// --site-listen (default 127.0.0.1:0, a free loopback port; the line "site http://HOST:PORT/"
// names it); the pages that need the daily web token take the one made from --token-prefix (the
// terminal's Web/TokenPrefix; the built-in prefix by default) and the local date.
// Control commands (see serverControl.h) are read from standard input; SIGTERM and SIGINT stop
// the server.
#include <malloc.h>
#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "FileStream.h"
#include "IOCPDefine.h"
#include "WebKey.h"
#include "controlInput.h"
#include "feedService.h"
#include "quoteDatabase.h"
#include "quoteServer.h"
#include "serverControl.h"
#include "serverioLog.h"
#include "siteServer.h"
#include "storeSyncService.h"
#include "userStore.h"

using namespace quoteserver;

namespace {

void usage() {
    std::fprintf(
        stderr,
        "usage: quote-server --listen HOST:PORT --db FILE [--threads N] [--max-users N] [--push-ms N]\n"
        "                    [--idle-seconds N] [--max-packet BYTES] [--max-login-packet BYTES]\n"
        "                    [--max-inflate BYTES] [--packet-seconds N] [--receive-budget-mb N]\n"
        "                    [--script FILE] [--quiet]\n"
        "                    [--feed DIR [--feed-store DIR]] [--sync-store DIR]\n"
        "                    [--site DIR [--site-listen HOST:PORT] [--token-prefix TEXT]]\n"
        "       quote-server --db FILE --add-user ID[:LEVEL]   (password on standard input)\n");
}

bool number(const char* text, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text, &end, 10);
    return errno == 0 && end && *end == 0 && end != text && out >= lo && out <= hi;
}

// HOST:PORT (the port may be 0) into its parts; false when it is not one.
bool hostAndPort(const std::string& text, std::string& host, uint16_t& port) {
    const size_t colon = text.rfind(':');
    long long n = 0;
    if (colon == std::string::npos || !number(text.c_str() + colon + 1, 0, 65535, n)) return false;
    host = text.substr(0, colon);
    port = static_cast<uint16_t>(n);
    return true;
}

std::string timestamp() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// The worker pool's diagnostics go to the server's log.
void poolLog(TIOCPLogKind kind, const std::string& text) {
    switch (kind) {
        case TIOCPLogKind::ikError:
            ServerIOLog(ServerIOLogLevel::Error, text);
            break;
        case TIOCPLogKind::ikMessage:
            ServerIOLog(ServerIOLogLevel::Trace, text);
            break;
        default:
            break;
    }
}

// --add-user: 0 added or already there, 1 the database failed.
int addUser(const std::string& dbPath, const std::string& account) {
    const size_t colon = account.find(':');
    const std::string id = account.substr(0, colon);
    long long level = 16;
    if (id.empty() || (colon != std::string::npos && !number(account.c_str() + colon + 1, 0, 65535, level))) {
        usage();
        return 2;
    }
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    try {
        if (!std::filesystem::is_regular_file(dbPath)) throw std::runtime_error("no database " + dbPath);
        TDBConnection db;
        openQuoteDatabase(db, dbPath, false);
        if (hasUser(db, id)) {
            std::printf("account %s exists; left as it is\n", id.c_str());
            return 0;
        }
        putUser(db, id, id, password, static_cast<int>(level));
        std::printf("account %s added\n", id.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quote-server: %s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Every worker reads through a connection of its own; SQLite's allocation statistics would make
    // them all wait on one global lock for each allocation.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // Long packet buffers are made and freed one by one; a fixed mapping threshold gives their
    // memory back to the system when freed (glibc would otherwise raise the threshold after the
    // first such free and keep the next ones in the heap).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ServerOptions opt;
    std::string scriptPath;
    bool quiet = false;
    bool listenGiven = false;
    std::string addUserSpec;
    std::string feedDir, feedStore, syncStore;
    std::string siteDir, siteHost = "127.0.0.1", tokenPrefix = C_DEFAULT_WEB_KEY_PREFIX;
    uint16_t sitePort = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        long long n = 0;
        if (a == "--listen" && hasValue) {
            if (!hostAndPort(argv[++i], opt.host, opt.port)) {
                usage();
                return 2;
            }
            listenGiven = true;
        } else if (a == "--site" && hasValue) {
            siteDir = argv[++i];
        } else if (a == "--site-listen" && hasValue) {
            if (!hostAndPort(argv[++i], siteHost, sitePort)) {
                usage();
                return 2;
            }
        } else if (a == "--token-prefix" && hasValue) {
            tokenPrefix = argv[++i];
        } else if (a == "--db" && hasValue) {
            opt.dbPath = argv[++i];
        } else if (a == "--threads" && hasValue && number(argv[i + 1], 1, 256, n)) {
            opt.threads = static_cast<int>(n);
            ++i;
        } else if (a == "--max-users" && hasValue && number(argv[i + 1], 1, 1000000, n)) {
            opt.maxUsers = static_cast<int>(n);
            ++i;
        } else if (a == "--push-ms" && hasValue && number(argv[i + 1], 0, 86400000, n)) {
            opt.pushMillis = static_cast<int>(n);
            ++i;
        } else if (a == "--idle-seconds" && hasValue && number(argv[i + 1], 0, 86400, n)) {
            opt.idleSeconds = static_cast<int>(n);
            ++i;
        } else if (a == "--max-packet" && hasValue && number(argv[i + 1], 64, 1 << 20, n)) {
            opt.maxPacket = static_cast<uint32_t>(n);
            ++i;
        } else if (a == "--max-login-packet" && hasValue && number(argv[i + 1], 64, 1 << 20, n)) {
            opt.maxLoginPacket = static_cast<uint32_t>(n);
            ++i;
        } else if (a == "--max-inflate" && hasValue && number(argv[i + 1], 64, 64 << 20, n)) {
            opt.maxInflate = static_cast<uint32_t>(n);
            ++i;
        } else if (a == "--packet-seconds" && hasValue && number(argv[i + 1], 0, 86400, n)) {
            opt.packetSeconds = static_cast<int>(n);
            ++i;
        } else if (a == "--receive-budget-mb" && hasValue && number(argv[i + 1], 1, 1 << 20, n)) {
            opt.receiveBudget = static_cast<uint64_t>(n) << 20;
            ++i;
        } else if (a == "--script" && hasValue) {
            scriptPath = argv[++i];
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--feed" && hasValue) {
            feedDir = argv[++i];
        } else if (a == "--sync-store" && hasValue) {
            syncStore = argv[++i];
        } else if (a == "--feed-store" && hasValue) {
            feedStore = argv[++i];
        } else if (a == "--add-user" && hasValue) {
            addUserSpec = argv[++i];
        } else {
            usage();
            return 2;
        }
    }
    if (!addUserSpec.empty() && !opt.dbPath.empty() && !listenGiven) return addUser(opt.dbPath, addUserSpec);
    if (!listenGiven || opt.dbPath.empty()) {
        usage();
        return 2;
    }

    std::vector<ScheduledCommand> script;
    if (!scriptPath.empty()) {
        std::ifstream in(scriptPath);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!in || !parseControlScript(text.str(), script, &error)) {
            std::fprintf(stderr, "quote-server: script %s: %s\n", scriptPath.c_str(),
                         error.empty() ? "cannot read" : error.c_str());
            return 2;
        }
    }

    SetServerIOLogSink([quiet](ServerIOLogLevel level, std::string_view text) {
        if (quiet && level < ServerIOLogLevel::Warning) return;
        if (level == ServerIOLogLevel::Trace) return;
        const std::string line = timestamp() + "\t" + std::string(text) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    });

    SetIOCPLogProc(&poolLog);

    // Signals are taken by one thread; every other thread starts with them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    QuoteServer server(opt);
    try {
        server.start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quote-server: %s\n", e.what());
        return 1;
    }
    std::unique_ptr<FeedService> feed;
    if (!feedDir.empty()) {
        try {
            if (feedStore.empty()) feedStore = (std::filesystem::path(feedDir) / "store").string();
            {
                // Started again right after a crash, the store's files may still be locked for a
                // moment: the feed opens them as it is made.
                const TFileLockWait wait(kStoreFileLockWait);
                feed = std::make_unique<FeedService>(
                    feedDir, feedStore, opt.dbPath, [&server](uint8_t m, const std::set<std::string>& codes) {
                        server.pushChanged(m, codes);
                    });
            }
            feed->start();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quote-server: feed: %s\n", e.what());
            server.stop();
            return 1;
        }
    }
    std::unique_ptr<StoreSyncService> sync;
    if (!syncStore.empty()) {
        try {
            sync = std::make_unique<StoreSyncService>(syncStore, opt.dbPath);
            sync->start();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quote-server: sync: %s\n", e.what());
            server.stop();
            return 1;
        }
        server.setOnSync([&sync] { sync->requestAll(); });
    }
    std::unique_ptr<SiteServer> site;
    if (!siteDir.empty()) {
        try {
            site = std::make_unique<SiteServer>(SitePages(siteDir, tokenPrefix));
            site->start(siteHost, sitePort);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quote-server: %s\n", e.what());
            server.stop();
            return 1;
        }
    }
    std::printf("listening %s:%u\n", opt.host.c_str(), static_cast<unsigned>(server.port()));
    if (site) std::printf("site http://%s:%u/\n", siteHost.c_str(), static_cast<unsigned>(site->port()));
    std::fflush(stdout);

    // Commands, the script and the stop signals come in on a thread of their own, joined before
    // the server goes; a stop asked there is carried out below, on this thread.
    std::unique_ptr<ControlInput> input;
    try {
        input = std::make_unique<ControlInput>(
            STDIN_FILENO, std::move(script), stopSignals,
            [&server](const ControlCommand& c) {
                if (!server.stopping()) server.control(c, &std::cout);
            },
            [&server] { server.requestStop(); },
            [](const std::string& error) { std::fprintf(stderr, "quote-server: %s\n", error.c_str()); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quote-server: %s\n", e.what());
        server.stop();
        return 1;
    }

    server.waitUntilStopped();
    input.reset();
    site.reset();
    feed.reset();
    sync.reset();
    std::fflush(stdout);
    std::fflush(stderr);
    return 0;
}
