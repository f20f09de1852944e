// Start-up of the terminal: from starting the Marrowby process to its main window shown and
// logged in to quote-server on 127.0.0.1 (offscreen, the login pressed by itself), beside the
// start of a bare Qt Widgets program showing one window. Wall-clock times of whole processes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "marrowbyHarness.h"
#include "quoteServerProcess.h"

namespace fs = std::filesystem;
using namespace marrowbytest;

namespace {

struct TSetup {
    fs::path home;
    std::unique_ptr<quoteserver::QuoteServerProcess> server;
    bool realProtocols = false;
    TSetup() {
        home = ShortTempDir("vb-");
        server = StartSampleServer(home);
        realProtocols = PrepareProgramFolder(home / "prog", MARROWBY_BIN_DIR, MARROWBY_STANDIN_DIR, server->port());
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

void timeStart(benchmark::State& state, const fs::path& exe, const std::vector<std::string>& args) {
    TSetup& s = setup();
    double inside = 0;
    for (auto _ : state) {
        TMarrowbyProcess p;
        p.Start(exe, args, s.home);
        const std::string line = p.WaitLine("ready", 20000);
        const auto end = std::chrono::steady_clock::now();
        if (line.empty()) {
            state.SkipWithError(("no ready line: " + p.StdErr()).c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - p.Started()).count());
        if (line.size() > 6) inside += std::stod(line.substr(6));
        p.Stop(5000);
    }
    if (state.iterations() > 0) state.counters["in_main_ms"] = inside / double(state.iterations());
}

void BM_MarrowbyStartToLoggedIn(benchmark::State& state) {
    timeStart(state, setup().home / "prog", {"--unattended"});
    state.SetLabel(setup().realProtocols ? "protocol plug-ins" : "stand-in protocol plug-ins");
}

// A copy of the reference program in a folder of its own, started the same way.
void BM_QtWidgetsStartReference(benchmark::State& state) {
    const fs::path dir = setup().home / "ref";
    fs::create_directories(dir);
    fs::copy_file(QT_START_REFERENCE, dir / "Marrowby", fs::copy_options::overwrite_existing);
    timeStart(state, dir, {});
}

BENCHMARK(BM_MarrowbyStartToLoggedIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_QtWidgetsStartReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
