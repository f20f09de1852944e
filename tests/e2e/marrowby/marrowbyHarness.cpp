/*
 * Builds a throwaway program folder, runs the program from it as a child process and reads back
 * what it printed and logged. The folder helpers copy the built files and write a server list
 * aimed at a local port, where a quote server on a sample database can listen. Start then forks
 * the program with its output on a pipe, WaitLine takes that output line by line, and Stop or
 * WaitExit collects the exit status. These methods share the child's pid and the pipe's read end,
 * and -1 in either means there is nothing left to wait for or read.
 */
#include "marrowbyHarness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "sampleServer.h"

namespace fs = std::filesystem;

namespace marrowbytest {

fs::path ShortTempDir(const char* prefix) {
    return testsupport::makeTempDir(prefix);
}

std::unique_ptr<quoteserver::QuoteServerProcess> StartSampleServer(const fs::path& home, int freeLoginLevel) {
    testsupport::TSampleOptions o;
    o.freeLoginLevel = freeLoginLevel;
    testsupport::writeSampleDatabase(home / "quotes.db", o);
    quoteserver::QuoteServerProcess::Options po;
    po.exe = QUOTE_SERVER_EXE;
    po.db = (home / "quotes.db").string();
    auto server = std::make_unique<quoteserver::QuoteServerProcess>(po);
    server->start();
    return server;
}

std::string ReadLogs(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // The error code overload makes a missing Log folder an empty range, so the result is an empty
    // string and not an exception.
    for (const auto& e : fs::directory_iterator(folder / "Log", ec))
        if (e.path().extension() == ".log") files.push_back(e.path());
    // Directory order is unspecified; sorting joins the logs in path order on every run.
    std::sort(files.begin(), files.end());
    std::string all;
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        // A fresh stream for each file matters: inserting an empty file sets the fail bit, which
        // would make a shared stream drop the files after it.
        std::stringstream ss;
        ss << in.rdbuf();
        all += ss.str();
    }
    return all;
}

void WriteServers(const fs::path& folder, uint16_t port) {
    fs::create_directories(folder / "Config");
    // The temporary stream closes at the end of this statement, so the file is complete on return.
    // An existing list is replaced, so a second call can point the folder at another port.
    std::ofstream(folder / "Config" / "Servers.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Servers>\n  <area name=\"本机行情服务器\">\n"
        << "    <Srv host=\"127.0.0.1\" port=\"" << port << "\" />\n  </area>\n</Servers>\n";
}

void PrepareProgramFolder(const fs::path& folder, const fs::path& binDir, uint16_t port) {
    fs::create_directories(folder / "Config");
    const auto copy = fs::copy_options::overwrite_existing;
    // The copies without an exists check throw when a built file is missing, so an incomplete
    // build stops here and not later inside the program.
    fs::copy_file(binDir / "Marrowby", folder / "Marrowby", copy);
    fs::copy_file(binDir / "libTessel.so", folder / "libTessel.so", copy);
    for (const char* lib : {"libBrasko.so", "libCaddow.so", "libBrindle.so"})
        fs::copy_file(binDir / lib, folder / lib, copy);
    // The web windows' library and the web-page library behind it, where Qt WebEngine was
    // there to build them.
    for (const char* lib : {"libMarrowbyWeb.so", "libNimbrel.so"})
        if (fs::exists(binDir / lib)) fs::copy_file(binDir / lib, folder / lib, copy);
    fs::copy_file(binDir / "Config" / "Version.xml", folder / "Config" / "Version.xml", copy);
    fs::copy_file(binDir / "Config" / "styles.xml", folder / "Config" / "styles.xml", copy);
    // The shipped window layout: the plug-ins it names that are not built yet are left out.
    fs::copy_file(binDir / "Config" / "layout.xml", folder / "Config" / "layout.xml", copy);
    fs::copy_file(binDir / "Config" / "layoutConfig.xml", folder / "Config" / "layoutConfig.xml", copy);
    WriteServers(folder, port);
}

void PrepareWholeProgramFolder(const fs::path& folder, const fs::path& binDir, uint16_t port) {
    PrepareProgramFolder(folder, binDir, port);
    const auto copy = fs::copy_options::overwrite_existing;
    // This repeats the libraries already copied above, which overwrite_existing allows.
    for (const auto& e : fs::directory_iterator(binDir))
        if (e.path().extension() == ".so") fs::copy_file(e.path(), folder / e.path().filename(), copy);
    if (fs::is_directory(binDir / "skins"))
        fs::copy(binDir / "skins", folder / "skins", copy | fs::copy_options::recursive);
}

// ---- the program ----

TMarrowbyProcess::~TMarrowbyProcess() {
    Stop(2000);
    if (FOut >= 0) ::close(FOut);
}

void TMarrowbyProcess::Start(const fs::path& folder, const std::vector<std::string>& args,
                             const fs::path& home, const std::vector<std::string>& env) {
    fs::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);
    // The directories must belong to the target user before the fork, as the child gives up the
    // right to change them.
    if (RunAs >= 0) {
        fs::create_directories(home / "cfg");
        for (const char* own : {"run", "cfg"})
            if (::chown((home / own).c_str(), uid_t(RunAs), gid_t(RunAs)) != 0)
                throw std::runtime_error("chown failed");
    }
    FErrFile = home / "marrowby.stderr";
    int out[2];
    // Close-on-exec keeps both pipe ends out of the executed program; the dup2 copy on descriptor
    // 1 does not inherit the flag and survives.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string exe = (folder / "Marrowby").string();
    std::vector<std::string> argv{exe};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string runtime = "XDG_RUNTIME_DIR=" + (home / "run").string();
    const std::string config = "XDG_CONFIG_HOME=" + (home / "cfg").string();
    FStarted = TClock::now();
    FPid = ::fork();
    if (FPid == 0) {
        ::dup2(out[1], 1);
        // Opened before the user change, so the target user needs no write access to home.
        int err = ::open(FErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) ::dup2(err, 2);
        ::setpgid(0, 0);
        // Groups go first and the user id last, because after setuid the process may no longer
        // change its groups. Exit code 126 marks a failure here, 127 a failed exec.
        if (RunAs >= 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(RunAs)) != 0 || ::setuid(uid_t(RunAs)) != 0))
            ::_exit(126);
        if (RunAs >= 0) ::setenv("HOME", (home / "cfg").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // In a sanitizer build, fontconfig's process-long caches under Qt are not the program's leaks.
        ::setenv("LSAN_OPTIONS", "suppressions=" MARROWBY_LSAN_SUPPRESSIONS, 1);
        // Chromium inside Qt WebEngine (the web windows, where they run) frees some objects through
        // a base without a virtual destructor: not ours to fix; every other fault is still caught.
        const char* asan = ::getenv("ASAN_OPTIONS");
        // Appended after the caller's options so that it takes effect last: "a=1" becomes
        // "a=1:new_delete_type_mismatch=0".
        const std::string asanOptions =
            (asan && *asan ? std::string(asan) + ":" : std::string()) + "new_delete_type_mismatch=0";
        ::setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
        ::putenv(const_cast<char*>(runtime.c_str()));
        ::putenv(const_cast<char*>(config.c_str()));
        // The caller's entries come last and override the settings above. putenv keeps the
        // pointer, so these strings must live until execv.
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        ::execv(exe.c_str(), a.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // Stored before the fork check, so the destructor closes the read end even when Start throws.
    FOut = out[0];
    if (FPid < 0) throw std::runtime_error("fork failed");
}

// Returns the next line that starts with prefix, or an empty string on timeout or end of output.
// Lines passed over move to FLines and are not searched again, so waits must follow the order of
// printing. Buffered lines are checked before the clock, so a timeout of 0 still finds them.
std::string TMarrowbyProcess::WaitLine(const std::string& prefix, int timeoutMs) {
    const auto until = TClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t nl;
        while ((nl = FPending.find('\n')) != std::string::npos) {
            std::string line = FPending.substr(0, nl);
            FPending.erase(0, nl + 1);
            FLines.push_back(line);
            if (line.rfind(prefix, 0) == 0) return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - TClock::now()).count();
        if (left <= 0 || FOut < 0) return "";
        pollfd p{FOut, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(FOut, buf, sizeof buf);
        if (n <= 0) {
            ::close(FOut);
            FOut = -1;
            continue;
        }
        // A read may end in mid-line; the tail stays here until its newline arrives.
        FPending.append(buf, size_t(n));
    }
}

// Asks with SIGTERM, polls every 10 ms, then kills the whole process group, which the child leads
// through setpgid. Returns the raw wait status, or -1 without a child; that guard also keeps kill
// from getting 0 or a negative pid, which would address other processes.
int TMarrowbyProcess::Stop(int timeoutMs) {
    if (FPid <= 0) return -1;
    ::kill(FPid, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            FPid = -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-FPid, SIGKILL);
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, &status, 0);
    FPid = -1;
    return status;
}

// Sends no signal. With a timeout of 25 it checks at 0, 10 and 20 ms; with 0 it checks once. On
// timeout FPid is kept, so Stop can still end the program.
int TMarrowbyProcess::WaitExit(int timeoutMs) {
    if (FPid <= 0) return -1;
    int status = 0;
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            FPid = -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

std::string TMarrowbyProcess::StdErr() const {
    std::ifstream in(FErrFile);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// ---- the relay ----

}  // namespace marrowbytest
