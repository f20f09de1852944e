/*
 * Makes and removes the tests' temporary folders, and polls a condition against the steady clock.
 */
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "testDir.h"
#include "waitUntil.h"

namespace testsupport {

std::filesystem::path makeTempDir(const char* prefix) {
    std::string templ = std::string("/tmp/") + prefix + "XXXXXX";
    // mkdtemp replaces the X's inside templ itself, so templ is the folder's path afterwards.
    if (!::mkdtemp(templ.data())) throw std::runtime_error("cannot make a folder " + templ);
    return templ;
}

TempDir::~TempDir() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
}

bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        // One last look, for a condition that came true after the check above.
        if (std::chrono::steady_clock::now() > until) return cond();
        // Short enough that a waiting test adds next to nothing to its run time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testsupport
