/*
 * Keeps the log receiver in one process-wide atomic pointer, which SetFrameworkLogProc swaps and
 * FrameworkLog reads for each line.
 */
#include "FrameworkLog.h"

#include <atomic>
#include <cstdio>

namespace {

void logToStderr(std::string_view text) {
    // The precision is needed because a string_view need not end in a zero byte.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

std::atomic<TFrameworkLogProc> g_logProc{&logToStderr};

}  // namespace

TFrameworkLogProc SetFrameworkLogProc(TFrameworkLogProc proc) noexcept {
    TFrameworkLogProc prev = g_logProc.exchange(proc ? proc : &logToStderr);
    // nullptr stands for the default, so passing the result back restores it.
    return prev == &logToStderr ? nullptr : prev;
}

void FrameworkLog(std::string_view utf8Text) noexcept {
    try {
        g_logProc.load()(utf8Text);
    } catch (...) {
        // A failing log must not turn a caught error into a crash.
    }
}

std::string DescribeException(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown exception";
    }
}
