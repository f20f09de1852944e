#pragma once
// Driving scripts/run in the end-to-end suites, as a user starts it.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace marrowbytest {

// scripts/run of this source tree as a new user runs it, over this build (no set-up, no build):
// its database home/quotes.db, its program folder home/<name>, offscreen, its output and the
// terminal's on one pipe. Still running at the end, it is killed with its process group.
class TRunScript {
public:
    using TClock = std::chrono::steady_clock;
    ~TRunScript();
    // Starts the script with further environment entries ("NAME=value"); throws when it cannot.
    void Start(const std::filesystem::path& home, const std::string& name,
               const std::vector<std::string>& extraEnv = {});
    // Output up to the next line that starts with prefix; false after the time-out or the end.
    bool WaitLine(const std::string& prefix, int timeoutMs);
    // The script's exit status (waitpid form), -1 after the time-out (0: only whether it has
    // ended); its output read to the end.
    int WaitExit(int timeoutMs);
    pid_t Pid() const { return FPid; }
    std::string Output;
    std::filesystem::path Prog;

private:
    bool Read(int timeoutMs);
    pid_t FPid = -1;
    int FOut = -1;
    size_t FSeen = 0;
};

}  // namespace marrowbytest
