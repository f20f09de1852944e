/*
 * Runs quote-server over a freshly generated database: the constructor has the generator fill a
 * private folder through the shell, start launches the server on that file, and stop turns its
 * wait status into an empty string or a message.
 */
#include "sampleServer.h"

#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

namespace {

// Wraps s as one shell word. A quote inside closes the string, adds an escaped quote and reopens
// it: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

void writeSampleDatabase(const std::filesystem::path& db, const TSampleOptions& o) {
    std::string cmd = quoted(SAMPLE_GEN_EXE) + " --out " + quoted(db.string()) + " --stocks " +
                      std::to_string(o.stocks) + " --days " + std::to_string(o.days);
    for (const std::string& u : o.users) cmd += " --user " + quoted(u);
    if (o.freeLoginLevel > 0) cmd += " --free-login " + std::to_string(o.freeLoginLevel);
    cmd += " > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: " + cmd);
}

TSampleServer::TSampleServer(const char* prefix, const TSampleOptions& o) : FDir(prefix) {
    writeSampleDatabase(db(), o);
}

TSampleServer::~TSampleServer() {
    if (FServer) FServer->stop();
}

void TSampleServer::start(const std::vector<std::string>& serverArgs) {
    quoteserver::QuoteServerProcess::Options po;
    po.exe = QUOTE_SERVER_EXE;
    po.db = db().string();
    po.extraArgs = serverArgs;
    // Stored before start(), so process() still reaches it when start() throws.
    FServer = std::make_unique<quoteserver::QuoteServerProcess>(po);
    FServer->start();
}

std::string TSampleServer::stop() {
    if (!FServer || !FServer->running()) return "quote-server is not running";
    // A clean exit: also what a sanitizer's report would change.
    const int status = FServer->stop(5000);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    // The number is the raw wait status: exit code 1 shows as 256, death by SIGKILL as 9.
    return "quote-server ended with status " + std::to_string(status) + "\n" + FServer->log();
}

}  // namespace testsupport
