// Start-up of the terminal: from starting the Marrowby process to its main window shown and
// logged in to quote-server on 127.0.0.1 (offscreen, the login pressed by itself), beside the
// start of a bare Qt Widgets program showing one window. Wall-clock times of whole processes.
//
// The terminal runs with its web windows (as a user who is not root has them) and marks its
// phases (VELMORA_START_PHASES): each counter `<phase>_ms` is the median time from the process
// start to the end of that phase, in the order of the start:
//   main         the libraries loaded and initialised, main() entered
//   application  the Qt application made (platform, fonts)
//   window       the data module, the store, the skin and the main window built
//   login        the login dialog through to the server's acceptance
//   layout       the layout: plug-in libraries, docks, menus, saved sizes, chart window
//   web          the web windows of the first screen made (their engine started)
//   paint        the first picture of the main window painted
// "ready" is the end of the time measured. The program is taken from this build, or from the
// folder MARROWBY_BENCH_BIN_DIR names (another build's bin folder), to compare two builds.
// MARROWBY_BENCH_WHOLE=1 installs every plug-in library and the skins (the whole terminal);
// without it the program folder has the libraries the program loads by itself.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "marrowbyHarness.h"
#include "quoteServerProcess.h"

namespace fs = std::filesystem;
using namespace marrowbytest;

namespace {

const char* const kPhases[] = {"main", "application", "window", "login", "layout", "web", "paint"};

// A loopback port held by a socket that never listens: a connection to it is refused at once.
struct TClosedPort {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    uint16_t port = 0;
    TClosedPort() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("no loopback port");
        port = ntohs(a.sin_port);
    }
    ~TClosedPort() { ::close(fd); }
};

struct TSetup {
    fs::path home;
    std::unique_ptr<quoteserver::QuoteServerProcess> server;
    TClosedPort site;
    TSetup() {
        home = ShortTempDir("vb-");
        server = StartSampleServer(home);
        const char* other = std::getenv("MARROWBY_BENCH_BIN_DIR");
        const fs::path bin = other && *other ? fs::path(other) : fs::path(MARROWBY_BIN_DIR);
        const char* whole = std::getenv("MARROWBY_BENCH_WHOLE");
        if (whole && std::string(whole) == "1")
            PrepareWholeProgramFolder(home / "prog", bin, server->port());
        else
            PrepareProgramFolder(home / "prog", bin, server->port());
        // The information site on loopback where nothing answers: the web windows start, and
        // no page is asked for outside the machine.
        const std::string url = "http://127.0.0.1:" + std::to_string(site.port) + "/";
        std::ofstream(home / "prog" / "Config" / "Marrowby.ini")
            << "[Web]\nSiteUrl=" << url << "\n[Help]\nBaseUrl=" << url << "\nMakerUrl=" << url << "\n";
    }
    ~TSetup() {
        server->stop();
        fs::remove_all(home);
    }
};

TSetup& setup() {
    static TSetup s;
    return s;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The phases of one run, in ms from the process start ("phase NAME MICROSECONDS" lines).
void notePhases(const TMarrowbyProcess& p, std::map<std::string, std::vector<double>>& APhases) {
    const double started =
        double(std::chrono::duration_cast<std::chrono::microseconds>(p.Started().time_since_epoch()).count());
    for (const std::string& line : p.Lines()) {
        if (line.rfind("phase ", 0) != 0) continue;
        const size_t space = line.find(' ', 6);
        if (space == std::string::npos) continue;
        APhases[line.substr(6, space - 6)].push_back((std::stod(line.substr(space + 1)) - started) / 1000.0);
    }
}

void timeStart(benchmark::State& state, const fs::path& exe, const std::vector<std::string>& args,
               const std::vector<std::string>& env) {
    TSetup& s = setup();
    std::vector<double> inside;
    std::map<std::string, std::vector<double>> phases;
    for (auto _ : state) {
        TMarrowbyProcess p;
        p.Start(exe, args, s.home, env);
        const std::string line = p.WaitLine("ready", 20000);
        const auto end = std::chrono::steady_clock::now();
        if (line.empty()) {
            state.SkipWithError(("no ready line: " + p.StdErr()).c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - p.Started()).count());
        if (line.size() > 6) inside.push_back(std::stod(line.substr(6)));
        // The phases that may end after the ready line (untimed).
        if (!env.empty()) {
            state.PauseTiming();
            for (const char* last : {"web", "paint"}) {
                const std::string prefix = std::string("phase ") + last + " ";
                const auto& lines = p.Lines();
                if (std::none_of(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }))
                    p.WaitLine(prefix, 10000);
            }
            notePhases(p, phases);
            state.ResumeTiming();
        }
        p.Stop(5000);
    }
    if (!inside.empty()) state.counters["in_main_ms"] = median(inside);
    for (const char* name : kPhases)
        if (auto it = phases.find(name); it != phases.end())
            state.counters[std::string(name) + "_ms"] = median(it->second);
}

void BM_MarrowbyStartToLoggedIn(benchmark::State& state) {
    timeStart(state, setup().home / "prog", {"--unattended"},
              {"VELMORA_START_PHASES=1", "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu"});
}

// A copy of the reference program in a folder of its own, started the same way.
void BM_QtWidgetsStartReference(benchmark::State& state) {
    const fs::path dir = setup().home / "ref";
    fs::create_directories(dir);
    fs::copy_file(QT_START_REFERENCE, dir / "Marrowby", fs::copy_options::overwrite_existing);
    timeStart(state, dir, {}, {});
}

BENCHMARK(BM_MarrowbyStartToLoggedIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_QtWidgetsStartReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
