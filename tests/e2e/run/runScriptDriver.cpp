/*
 * Launches the run script under bash in a child process and collects what it prints through one
 * pipe. Start forks the child and keeps the read end; WaitLine and WaitExit both pull text through
 * Read into Output, so either one also keeps the pipe from filling and blocking the script.
 */
#include "runScriptDriver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

namespace marrowbytest {

TRunScript::~TRunScript() {
    // WaitExit resets FPid once it has reaped the child, so a recycled pid is not signalled here.
    if (FPid > 0) {
        ::kill(-FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    if (FOut >= 0) ::close(FOut);
}

void TRunScript::Start(const fs::path& home, const std::string& name,
                       const std::vector<std::string>& extraEnv) {
    Prog = home / name;
    int out[2];
    // Close-on-exec drops both original ends in the script; the copies dup2 makes on 1 and 2 lack
    // the flag and stay open.
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for scripts/run");
    // execve passes just this list, so of the test's own environment only PATH carries over.
    std::vector<std::string> env = {
        "PATH=" + std::string(::getenv("PATH") ? ::getenv("PATH") : "/usr/bin:/bin"),
        "HOME=" + home.string(),
        "VELMORA_NO_BUILD=1",
        "VELMORA_BUILD_DIR=" VELMORA_BUILD_DIR,
        "VELMORA_DB=" + (home / "quotes.db").string(),
        "VELMORA_RUN_DIR=" + Prog.string(),
        "XDG_RUNTIME_DIR=" + (home / "xdg").string(),
        "XDG_CONFIG_HOME=" + (home / "cfg").string(),
        "QT_QPA_PLATFORM=offscreen",
        "LSAN_OPTIONS=suppressions=" MARROWBY_LSAN_SUPPRESSIONS,
    };
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    FPid = ::fork();
    if (FPid == 0) {
        ::setpgid(0, 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        std::vector<char*> envp;
        for (const std::string& s : env) envp.push_back(const_cast<char*>(s.c_str()));
        envp.push_back(nullptr);
        const std::string script = VELMORA_SOURCE_DIR "/scripts/run";
        char* argv[] = {const_cast<char*>("bash"), const_cast<char*>(script.c_str()), nullptr};
        ::execve("/bin/bash", argv, envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    FOut = out[0];
}

bool TRunScript::WaitLine(const std::string& prefix, int timeoutMs) {
    const auto until = TClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Rescans from the start, but only complete lines at or beyond FSeen count: with
        // "a\nready\n", prefix "ready" matches at 2 and FSeen becomes 8.
        for (size_t start = 0, nl; (nl = Output.find('\n', start)) != std::string::npos; start = nl + 1)
            if (Output.compare(start, prefix.size(), prefix) == 0 && start >= FSeen) {
                FSeen = nl + 1;
                return true;
            }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - TClock::now()).count();
        if (left <= 0 || !Read(int(left))) return false;
    }
}

int TRunScript::WaitExit(int timeoutMs) {
    const auto until = TClock::now() + std::chrono::milliseconds(timeoutMs);
    // The body runs before the deadline is checked, so a timeout of 0 still polls once.
    do {
        Read(20);
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            FPid = -1;
            while (Read(200)) {
            }
            return status;
        }
    } while (TClock::now() < until);
    return -1;
}

bool TRunScript::Read(int timeoutMs) {
    if (FOut < 0) return false;
    pollfd p{FOut, POLLIN, 0};
    // A quiet pipe returns true; false means the output has ended.
    if (::poll(&p, 1, timeoutMs) <= 0) return true;
    char buf[4096];
    const ssize_t n = ::read(FOut, buf, sizeof buf);
    if (n <= 0) {
        ::close(FOut);
        FOut = -1;
        return false;
    }
    Output.append(buf, size_t(n));
    return true;
}

}  // namespace marrowbytest
