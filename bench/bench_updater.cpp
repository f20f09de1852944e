// The update program's hot paths beside their outside references, in the same run:
//   download of a 50 MiB file from nginx on 127.0.0.1: our HTTP client (to a file) vs curl -o;
//   MD5 of the 26 MiB download: ours vs md5sum;
//   inflate of it into the 50 MiB file, with its MD5: ours vs Python's zlib.
// Wall-clock times; the references run as processes, so each includes a process start.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "HttpClient.h"
#include "UpdateFiles.h"
#include "updaterPeers.h"

using namespace updpeers;

namespace {

// Failure is recorded in ok and error and not thrown, so each benchmark can report it through
// check(). Members are destroyed in reverse order, nginx before the folder it serves.
struct Setup {
    QTemporaryDir dir;
    QTemporaryDir out;
    Peer nginx;
    bool ok = false;
    QString error;
    Setup() {
        // QCoreApplication keeps references to argc and argv for its whole life, so they are
        // static. The application is not deleted either and serves all benchmarks.
        static int argc = 1;
        static char name[] = "bench_updater";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        // The 50 here must match the 50 << 20 in the byte counts below. The files are made before
        // nginx starts to serve them.
        if (!makeFixture(dir.path(), 50)) {
            error = "makeFixture.py failed";
            return;
        }
        if (!startNginx(nginx, dir.path())) {
            error = nginx.error();
            return;
        }
        ok = true;
    }
    // Usable only once nginx has started, since the port comes from it.
    QString url(const QString& f) const {
        return QString("http://127.0.0.1:%1/files/%2").arg(nginx.port()).arg(f);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// Every benchmark calls this first and returns on false. The first call builds the files and
// starts nginx, outside any timed loop.
bool check(benchmark::State& state) {
    if (setup().ok) return true;
    state.SkipWithError(setup().error.toStdString().c_str());
    return false;
}

// Carries the open file from one callback to the next. The client holds it as a mission object,
// and destroying it closes the file.
class TFileSink : public TKelvMissionObject {
public:
    QFile file;
};

void BM_Download_Ours(benchmark::State& state) {
    if (!check(state)) return;
    TKelvHttpClient client;
    bool done = false, failed = false;
    int64_t bytes = 0;
    // Called for each piece of the body. The first piece finds obj empty and opens the file; later
    // ones append to it.
    client.SetOnFinishPack([&](TKelvBuffToHttpResponse*, const TKelvHttpMission& h,
                               std::unique_ptr<TKelvMissionObject>& obj, const char* b, uint32_t n, void*) {
        if (!obj) {
            auto s = std::make_unique<TFileSink>();
            s->file.setFileName(QString::fromStdString(h.DestFile));
            // Unbuffered, so each piece has been handed to the system when write returns and
            // nothing waits for a flush once done is set.
            s->file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
            obj = std::move(s);
        }
        static_cast<TFileSink*>(obj.get())->file.write(b, n);
        // Adds up over all iterations, so it goes to SetBytesProcessed as it is, without
        // multiplying.
        bytes += n;
        // ReceivedLenth is taken as the count before this piece. For a body of 52428800 bytes,
        // 52400000 received plus a piece of 28800 completes it.
        if (h.ReceivedLenth + n >= h.BodyLength) done = true;
    });
    client.SetOnGetFail([&](QObject*, int, const QString&) { failed = true; });
    const QString dest = setup().out.path() + "/ours.bin";
    for (auto _ : state) {
        // Cleared before the request goes out, or the loop would take the previous download's end
        // for this one's. Both flags are plain bools, so the callbacks have to run on this thread,
        // while events are processed.
        done = false;
        client.Get(setup().url("big.bin"), dest, {}, {}, 0, 0, 0);
        while (!done && !failed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (failed) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Download_Ours)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Download_Curl(benchmark::State& state) {
    if (!check(state)) return;
    const QString dest = setup().out.path() + "/curl.bin";
    for (auto _ : state) {
        QProcess curl;
        curl.start(findProgram("curl"), {"-s", "-o", dest, setup().url("big.bin")});
        if (!curl.waitForFinished(60000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    // 50 << 20 is 52428800, the size of the file served, so the rate is comparable with our
    // client's.
    state.SetBytesProcessed(int64_t(state.iterations()) * (50 << 20));
}
// Real time is needed because curl's work happens in another process and would not show in this
// one's CPU time.
BENCHMARK(BM_Download_Curl)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Md5_Ours(benchmark::State& state) {
    if (!check(state)) return;
    const std::string f = (setup().dir.path() + "/files/bigz.bin.z").toStdString();
    for (auto _ : state) benchmark::DoNotOptimize(FileMD5(f));
    // The rate counts the compressed file, which is what gets hashed; its size is read once, after
    // the timed loop.
    state.SetBytesProcessed(int64_t(state.iterations()) * QFile(QString::fromStdString(f)).size());
}
BENCHMARK(BM_Md5_Ours)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Md5_Md5sum(benchmark::State& state) {
    if (!check(state)) return;
    const QString f = setup().dir.path() + "/files/bigz.bin.z";
    for (auto _ : state) {
        QProcess p;
        p.start(findProgram("md5sum"), {f});
        p.waitForFinished(60000);
    }
    // Same byte count as for our MD5, though each iteration here also pays for starting a process.
    state.SetBytesProcessed(int64_t(state.iterations()) * QFile(f).size());
}
BENCHMARK(BM_Md5_Md5sum)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Inflate_Ours(benchmark::State& state) {
    if (!check(state)) return;
    const std::string src = (setup().dir.path() + "/files/bigz.bin.z").toStdString();
    // Opened once outside the loop, so only the inflating is timed. Each iteration writes the same
    // file name.
    const TUpdateFolder out(setup().out.path().toStdString(), "", TUpdateFolder::TOpen::Existing);
    for (auto _ : state)
        benchmark::DoNotOptimize(InflateFile(src, out, "inflated-ours.bin", uint64_t(1) << 30));
    // Counts the inflated size, not the compressed input; the Python reference does the same,
    // which keeps the two rates comparable.
    state.SetBytesProcessed(int64_t(state.iterations()) * (50 << 20));
}
BENCHMARK(BM_Inflate_Ours)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Inflate_PythonZlib(benchmark::State& state) {
    if (!check(state)) return;
    const QString src = setup().dir.path() + "/files/bigz.bin.z";
    const QString dst = setup().out.path() + "/inflated-python.bin";
    // Streaming with a digest, as our step does.
    const QString script =
        "import zlib,hashlib,sys\n"
        "d=zlib.decompressobj();h=hashlib.md5()\n"
        "with open(sys.argv[1],'rb') as i, open(sys.argv[2],'wb') as o:\n"
        "  while True:\n"
        "    b=i.read(1<<20)\n"
        "    if not b: break\n"
        "    x=d.decompress(b);h.update(x);o.write(x)\n"
        "  x=d.flush();h.update(x);o.write(x)\n"
        "print(h.hexdigest())\n";
    for (auto _ : state) {
        QProcess p;
        // With -c, Python puts "-c" in sys.argv[0], so src and dst arrive as argv[1] and argv[2].
        // The script reads 1 MiB at a time and flushes the decompressor at the end for any bytes
        // still held.
        p.start(findProgram("python3"), {"-c", script, src, dst});
        p.waitForFinished(60000);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (50 << 20));
}
BENCHMARK(BM_Inflate_PythonZlib)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
